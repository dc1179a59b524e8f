import { describe, expect, it } from 'vitest';
import type { Asset } from '../../../bridge/api/asset';
import type { VoiceCatalogue } from '../../../bridge/api/voice';
import { changedFields, followStore } from '../../shared/fieldDraftsModel';
import { editorBases, editorPatch, fieldsWritten, initialFields, type EditorFields } from './editorModel';

const asset = (over: Partial<Asset> = {}): Asset => ({
  id: 'a1',
  project_id: 'p1',
  kind: 'character',
  name: '林夏',
  name_en: 'Lin',
  head_version: 3,
  extra: JSON.stringify({ age: 29, gender: '女', voice_id: 'v1', voice_name: 'Old', avatar: 'https://x/a.png', mood: 'calm' }),
  created_at: 0,
  updated_at: 0,
  desc_prompt: 'desc',
  persona_prompt: 'persona',
  ref_images: '[]',
  variant: null,
  ref_count: 0,
  ...over,
});
const voices = { cloned: [{ id: 'v1', name: 'Mine', status: 'active' }], presets: [] };

describe('editor fields', () => {
  it.each([
    [
      'a full character',
      asset(),
      { ageText: '29', gender: '女', voiceId: 'v1', avatar: 'https://x/a.png', nameEn: 'Lin', persona: 'persona' },
    ],
    [
      'extra that is not JSON',
      asset({ extra: 'oops', name_en: null, persona_prompt: null }),
      { ageText: '', gender: '', voiceId: '', avatar: '', nameEn: '', persona: '' },
    ],
    ['age stored as text', asset({ extra: '{"age":"29岁"}' }), { ageText: '29', gender: '', voiceId: '', avatar: '' }],
    ['age stored as text without digits', asset({ extra: '{"age":"年轻"}' }), { ageText: '' }],
  ])('%s', (_name, input, expected) => {
    expect(initialFields(input)).toMatchObject(expected);
  });
});

describe('save patch', () => {
  const stored = asset();
  const opened = initialFields(stored);
  const changedOf = (change: Partial<EditorFields>) => changedFields({ draft: { ...opened, ...change }, loaded: opened, base: opened });
  const patchOf = (change: Partial<EditorFields>, list: VoiceCatalogue | undefined = voices, kind = 'character') =>
    editorPatch(kind, changedOf(change), list);

  it('sends only what changed: a name alone sends no texts and no details', () => {
    expect(patchOf({ name: '新名' })).toEqual({ name: '新名' });
  });

  it('sends a changed persona alone, and empties as empty texts', () => {
    expect(patchOf({ nameEn: '', persona: '' }, undefined, 'prop')).toEqual({ name_en: '', persona_prompt: '' });
  });

  // Only the members a change writes go: the store merges them into the extra as it stands then,
  // so a member another writer stored after the editor opened stays.
  it.each<[string, Partial<EditorFields>, VoiceCatalogue | undefined, object | undefined]>([
    [
      'an emptied age, voice and avatar as removed members',
      { ageText: '', voiceId: '', avatar: '' },
      voices,
      { age: null, voice_id: null, voice_name: null, avatar: null },
    ],
    ...['250', '29.5', '-5'].map((ageText): [string, Partial<EditorFields>, VoiceCatalogue, undefined] => [
      `an invalid age ${ageText} changes nothing`,
      { ageText },
      voices,
      undefined,
    ]),
    ['a changed age alone', { ageText: '30' }, undefined, { age: 30 }],
    ['a gender alone', { gender: '男' }, voices, { gender: '男' }],
    ['a new avatar alone, the voice as stored being no change', { voiceId: 'v1', avatar: 'b.png' }, voices, { avatar: 'b.png' }],
    [
      'another voice with its name',
      { voiceId: 'v2' },
      { cloned: [{ id: 'v2', name: 'New', status: 'active' }], presets: [] },
      { voice_id: 'v2', voice_name: 'New' },
    ],
    ['another voice the list does not know without a name', { voiceId: 'v9' }, voices, { voice_id: 'v9', voice_name: null }],
  ])('%s', (_name, change, list, extra) => {
    expect(patchOf(change, list).extra).toEqual(extra);
  });

  // Each detail's base is the member as the store holds it, in whatever form a package or an
  // agent stored it: the store compares it as stored, and the field shows only a simpler form.
  const basesOf = (extra: object, change: Partial<EditorFields>, loadedExtra = extra) => {
    const fields = initialFields(asset({ extra: JSON.stringify(extra) }));
    const typedOver = Object.fromEntries(Object.keys(change).map((key) => [key, fields[key as keyof EditorFields]]));
    return editorBases('character', typedOver, initialFields(asset({ extra: JSON.stringify(loadedExtra) }))).extra;
  };
  it.each<[string, object, Partial<EditorFields>, object]>([
    ['an age stored as text with a unit', { age: '29岁' }, { ageText: '30' }, { age: '29岁' }],
    ['an age stored as digits in text', { age: '29' }, { ageText: '30' }, { age: '29' }],
    ['an age stored as words', { age: '年轻' }, { ageText: '30' }, { age: '年轻' }],
    ['an age stored with a fraction', { age: 29.5 }, { ageText: '30' }, { age: 29.5 }],
    ['an age out of range', { age: 250 }, { ageText: '30' }, { age: 250 }],
    ['a gender stored as a number', { gender: 1 }, { gender: '女' }, { gender: 1 }],
    ['a voice stored as a number', { voice_id: 7, voice_name: 'x' }, { voiceId: 'v1' }, { voice_id: 7 }],
    ['an avatar stored as a list', { avatar: ['a.png'] }, { avatar: 'b.png' }, { avatar: ['a.png'] }],
    [
      'details stored as nothing, as null',
      {},
      { gender: '女', avatar: 'a.png', voiceId: 'v1', ageText: '3' },
      { gender: null, avatar: null, voice_id: null, age: null },
    ],
  ])('sends the base of %s as stored', (_name, extra, change, expected) => {
    expect(basesOf(extra, change)).toEqual(expected);
  });

  it('sends a base the store no longer holds where the page saw it move since the typing began', () => {
    expect(basesOf({ age: '29岁', gender: 1 }, { ageText: '30', gender: '女' }, { age: 31, gender: '男' })).toEqual({
      age: 29,
      gender: null,
    });
  });

  it('shows an age stored in any form as its whole years', () => {
    expect(
      [{ age: '29岁' }, { age: '29' }, { age: 29.5 }, { age: '年轻' }].map(
        (extra) => initialFields(asset({ extra: JSON.stringify(extra) })).ageText,
      ),
    ).toEqual(['29', '29', '29', '']);
  });
});

describe('fields after the stored asset changed', () => {
  it('follow the store where untouched and keep what the user typed', () => {
    const opened = initialFields(asset({ extra: JSON.stringify({ age: 30 }) }));
    const stored = initialFields(asset({ name: '林夏二', extra: JSON.stringify({ age: 31, avatar: 'https://x/new.png' }) }));
    const typed = { ...opened, ageText: '40' };
    expect(followStore({ draft: typed, loaded: opened, base: opened }, stored).draft).toEqual({ ...stored, ageText: '40' });
  });
});

describe('fields a write of the asset names', () => {
  it.each([
    [
      'texts by their stored names',
      { name: '林夏二', name_en: '', desc_prompt: 'd', persona_prompt: 'p' },
      { name: '林夏二', nameEn: '', desc: 'd', persona: 'p' },
    ],
    [
      'details as their fields show them',
      { extra: { age: '29岁', gender: null, voice_id: 'v2', avatar: 'https://x/b.png' } },
      { ageText: '29', gender: '', voiceId: 'v2', avatar: 'https://x/b.png' },
    ],
    ['only the members written', { extra: { age: 30, voice_name: 'Mine' } }, { ageText: '30' }],
    ['nothing from what is no text or object', { desc_prompt: null, extra: [1] }, {}],
  ])('%s', (_name, written, expected) => {
    expect(fieldsWritten(written)).toEqual(expected);
  });
});
