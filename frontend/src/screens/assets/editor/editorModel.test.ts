import { describe, expect, it } from 'vitest';
import type { Asset } from '../../../bridge/api/asset';
import type { VoiceCatalogue } from '../../../bridge/api/voice';
import { changedFields, followStore } from '../../shared/fieldDraftsModel';
import { editorBases, editorPatch, initialFields, type EditorFields } from './editorModel';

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

  it('sends the bases of the changed details as stored: none as null, an age of any range as its number', () => {
    const bases = (over: object, change: Partial<EditorFields>) => {
      const fields = initialFields(asset({ extra: JSON.stringify(over) }));
      return editorBases(
        'character',
        Object.fromEntries(Object.keys(change).map((key) => [key, fields[key as keyof EditorFields]])),
        voices,
      ).extra;
    };
    expect(bases({}, { gender: '女', avatar: 'a.png', voiceId: 'v1', ageText: '3' })).toEqual({
      gender: null,
      avatar: null,
      voice_id: null,
      voice_name: null,
      age: null,
    });
    expect(bases({ age: 250, gender: '女' }, { ageText: '30', gender: '男' })).toEqual({ age: 250, gender: '女' });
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
