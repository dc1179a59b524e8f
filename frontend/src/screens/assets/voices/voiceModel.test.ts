import { describe, expect, it } from 'vitest';
import { pickerPresets, pickerStatus, presetsFor, presetSub, statusKey, voiceAfterGender, voiceAssetInput, voiceName } from './voiceModel';

const preset = (id: string, gender: string) => ({ id, name: id.toUpperCase(), gender, tag: '' });
const presets = [preset('f1', 'female'), preset('f2', '女声'), preset('m1', 'male'), preset('n1', ''), preset('F3', 'Female')];
const catalogue = { cloned: [{ id: 'c1', name: 'Mine', status: 'active' }], presets };

describe('presets for a gender', () => {
  it.each([
    ['女', ['f1', 'f2', 'n1', 'F3']],
    ['男', ['m1', 'n1']],
    ['', ['f1', 'f2', 'm1', 'n1', 'F3']],
  ])('%s', (gender, ids) => {
    expect(presetsFor(presets, gender).map((voice) => voice.id)).toEqual(ids);
  });
});

describe('presets in the picker', () => {
  it.each([
    ['a woman with a male preset still sees it', '女', 'm1', ['f1', 'f2', 'm1', 'n1', 'F3']],
    ['a man with a suiting preset sees only his', '男', 'm1', ['m1', 'n1']],
    ['no voice', '男', '', ['m1', 'n1']],
  ])('%s', (_name, gender, chosen, ids) => {
    expect(pickerPresets(presets, gender, chosen).map((voice) => voice.id)).toEqual(ids);
  });

  it.each([
    [preset('f2', '女声'), 'voice.female'],
    [{ ...preset('m1', 'male'), tag: '旁白' }, 'voice.male · 旁白'],
    [{ ...preset('n1', ''), tag: '温柔' }, '温柔'],
  ])('words the sub-line of %j with the table', (voice, sub) => {
    expect(presetSub(voice, (key) => key)).toBe(sub);
  });
});

describe('voice kept after a gender switch', () => {
  it.each([
    ['a male preset on a woman is cleared', 'm1', '女', ''],
    ['a male preset on a man stays', 'm1', '男', 'm1'],
    ['a female preset on a man is cleared', 'F3', '男', ''],
    ['a cloned voice stays', 'c1', '女', 'c1'],
    ['a preset without gender stays', 'n1', '女', 'n1'],
    ['no voice stays none', '', '男', ''],
  ] as const)('%s', (_name, voiceId, gender, expected) => {
    expect(voiceAfterGender(voiceId, gender, catalogue)).toBe(expected);
  });

  it('changes nothing while the list is not loaded', () => {
    expect(voiceAfterGender('m1', '女', undefined)).toBe('m1');
  });
});

describe('voice labels', () => {
  it.each([
    ['training', 'voice.statusTraining'],
    ['active', 'voice.statusActive'],
    ['failed', 'voice.statusFailed'],
    ['ready', 'voice.statusActive'],
    ['success', 'voice.statusActive'],
  ])('status %s', (status, key) => {
    expect(statusKey(status)).toBe(key);
  });

  it.each([
    ['ready', undefined],
    ['success', undefined],
    ['active', undefined],
    [undefined, undefined],
    ['training', 'training'],
  ])('picker status %s', (status, shown) => {
    expect(pickerStatus(status)).toBe(shown);
  });

  it('finds names among cloned and preset voices', () => {
    expect([voiceName('c1', catalogue), voiceName('f2', catalogue), voiceName('x', catalogue), voiceName('c1', undefined)]).toEqual([
      'Mine',
      'F2',
      undefined,
      undefined,
    ]);
  });
});

describe('voice asset', () => {
  it('describes a voice without a tag by its name and the separator', () => {
    expect(voiceAssetInput('p1', { id: 'c1', name: 'Mine', gender: '', tag: '' }, 1.2, 'happy', 'p1/voices/a.mp3')).toEqual({
      project_id: 'p1',
      kind: 'voice',
      name: 'Mine',
      desc_prompt: 'Mine · ',
      extra: { voice_type: 'c1', speed_ratio: 1.2, emotion: 'happy', sample_path: 'p1/voices/a.mp3' },
    });
  });
});
