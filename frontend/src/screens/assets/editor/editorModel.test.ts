import { describe, expect, it } from 'vitest';
import type { Asset } from '../../../bridge/api/asset';
import type { VoiceCatalogue } from '../../../bridge/api/voice';
import { parseExtra } from '../../shared/assets/assetModel';
import { changedFields, followStore } from '../../shared/fieldDraftsModel';
import { changesExtra, editorPatch, initialFields, type EditorFields } from './editorModel';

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
      { ageText: '', gender: '男', voiceId: '', avatar: '', nameEn: '', persona: '' },
    ],
    ['age stored as text', asset({ extra: '{"age":"29岁"}' }), { ageText: '29', gender: '男', voiceId: '', avatar: '' }],
    ['age stored as text without digits', asset({ extra: '{"age":"年轻"}' }), { ageText: '' }],
  ])('%s', (_name, input, expected) => {
    expect(initialFields(input)).toMatchObject(expected);
  });
});

describe('save patch', () => {
  const stored = asset();
  const storedExtra = parseExtra(stored.extra);
  const patchOf = (change: Partial<EditorFields>, current = storedExtra, list: VoiceCatalogue | undefined = voices, kind = 'character') => {
    const opened = initialFields(stored);
    return editorPatch(kind, changedFields({ draft: { ...opened, ...change }, loaded: opened, base: opened }), current, list);
  };

  it('sends only what changed: a name alone sends no texts and no details', () => {
    expect(patchOf({ name: '新名' })).toEqual({ name: '新名' });
    expect(
      changesExtra(
        changedFields({ draft: { ...initialFields(stored), name: '新名' }, loaded: initialFields(stored), base: initialFields(stored) }),
      ),
    ).toBe(false);
  });

  it('sends a changed persona alone, and empties as empty texts', () => {
    expect(patchOf({ nameEn: '', persona: '' }, {}, undefined, 'prop')).toEqual({ name_en: '', persona_prompt: '' });
  });

  it.each<[string, Partial<EditorFields>, VoiceCatalogue | undefined, object | undefined]>([
    [
      'an emptied age, voice and avatar leave the members out',
      { ageText: '', voiceId: '', avatar: '' },
      voices,
      { gender: '女', mood: 'calm' },
    ],
    ...['250', '29.5', '-5'].map((ageText): [string, Partial<EditorFields>, VoiceCatalogue, undefined] => [
      `an invalid age ${ageText} changes nothing`,
      { ageText },
      voices,
      undefined,
    ]),
    ['an untouched voice keeps its stored name', { ageText: '30' }, undefined, { ...storedExtra, age: 30 }],
    [
      'another voice the list does not know drops the old name',
      { voiceId: 'v9' },
      voices,
      { age: 29, gender: '女', voice_id: 'v9', avatar: 'https://x/a.png', mood: 'calm' },
    ],
  ])('%s', (_name, change, list, extra) => {
    const expected = extra && Object.fromEntries(Object.entries(extra).filter(([, value]) => value !== undefined));
    expect(patchOf(change, storedExtra, list).extra).toEqual(expected);
  });

  it('merges a changed detail into the extra stored now, not the one read when the editor opened', () => {
    // Another window stored age 50 and an avatar after this editor opened on age 29.
    const now = { ...storedExtra, age: 50, avatar: 'https://x/new.png' };
    expect(patchOf({ gender: '男' }, now).extra).toEqual({ ...now, gender: '男' });
  });

  it('writes a fresh extra for a character whose extra was not JSON', () => {
    expect(patchOf({ ageText: '31' }, parseExtra('not json')).extra).toEqual({ age: 31 });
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
