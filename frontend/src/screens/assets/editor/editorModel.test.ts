import { describe, expect, it } from 'vitest';
import type { Asset } from '../../../bridge/api/asset';
import type { VoiceCatalogue } from '../../../bridge/api/voice';
import { editorPatch, initialFields, rebaseFields, type EditorFields } from './editorModel';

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
  it('sends only names and extra when neither text changed, keeping unknown extra members', () => {
    const a = asset();
    expect(editorPatch(a, initialFields(a), { ...initialFields(a), name: '新名' }, voices)).toEqual({
      name: '新名',
      name_en: 'Lin',
      extra: { age: 29, gender: '女', voice_id: 'v1', voice_name: 'Mine', avatar: 'https://x/a.png', mood: 'calm' },
    });
  });

  it('sends both texts when only the persona changed, and empties as empty texts', () => {
    const a = asset({ kind: 'prop', extra: null });
    expect(editorPatch(a, initialFields(a), { ...initialFields(a), nameEn: '', persona: '' }, undefined)).toEqual({
      name: '林夏',
      name_en: '',
      desc_prompt: 'desc',
      persona_prompt: '',
    });
  });

  it.each<[string, Partial<EditorFields>, VoiceCatalogue | undefined, object]>([
    [
      'an emptied age, voice and avatar leave the members out',
      { ageText: '', voiceId: '', avatar: '' },
      voices,
      { gender: '女', mood: 'calm' },
    ],
    ...['250', '29.5', '-5'].map((ageText): [string, Partial<EditorFields>, VoiceCatalogue, object] => [
      `an invalid age ${ageText} keeps the stored one`,
      { ageText },
      voices,
      { age: 29, gender: '女', voice_id: 'v1', voice_name: 'Mine', avatar: 'https://x/a.png', mood: 'calm' },
    ]),
    [
      'an unknown voice list keeps the stored voice name',
      {},
      undefined,
      { age: 29, gender: '女', voice_id: 'v1', voice_name: 'Old', avatar: 'https://x/a.png', mood: 'calm' },
    ],
    [
      'another voice the list does not know drops the old name',
      { voiceId: 'v9' },
      voices,
      { age: 29, gender: '女', voice_id: 'v9', avatar: 'https://x/a.png', mood: 'calm' },
    ],
  ])('%s', (_name, change, list, extra) => {
    const a = asset();
    expect(editorPatch(a, initialFields(a), { ...initialFields(a), ...change }, list).extra).toEqual(extra);
  });

  it('keeps an avatar stored after the editor opened without one', () => {
    const opened = asset({ extra: JSON.stringify({ age: 30, gender: '女', mood: 'calm' }) });
    const stored = asset({ extra: JSON.stringify({ age: 30, gender: '女', mood: 'calm', avatar: 'https://x/new.png' }) });
    expect(editorPatch(stored, initialFields(opened), { ...initialFields(opened), name: '新名' }, voices).extra).toEqual({
      age: 30,
      gender: '女',
      mood: 'calm',
      avatar: 'https://x/new.png',
    });
  });

  it('writes a fresh extra with gender 男 for a character whose extra was not JSON', () => {
    const a = asset({ extra: 'not json' });
    expect(editorPatch(a, initialFields(a), initialFields(a), voices).extra).toEqual({ gender: '男' });
  });
});

describe('fields after the stored asset changed', () => {
  it('follow the store where untouched and keep what the user typed', () => {
    const opened = initialFields(asset({ extra: JSON.stringify({ age: 30 }) }));
    const stored = initialFields(asset({ name: '林夏二', extra: JSON.stringify({ age: 31, avatar: 'https://x/new.png' }) }));
    const typed = { ...opened, ageText: '40' };
    expect(rebaseFields(typed, opened, stored)).toEqual({ ...stored, ageText: '40' });
  });
});
