import { describe, expect, it } from 'vitest';
import { createInput, stepsOf, withImage, type WizardFields } from './wizardModel';

const fields = (over: Partial<WizardFields> = {}): WizardFields => ({
  name: '林夏',
  nameEn: '',
  ageText: '',
  gender: '男',
  desc: '',
  persona: '',
  ...over,
});

describe('wizard steps', () => {
  it.each([
    ['character', ['basic', 'look', 'persona', 'images', 'done']],
    ['prop', ['basic', 'look', 'images', 'done']],
    ['scene', ['basic', 'look', 'images', 'done']],
  ] as const)('%s', (kind, steps) => {
    expect(stepsOf(kind)).toEqual(steps);
  });
});

describe('creation input', () => {
  it.each([
    ['a character without age keeps only its gender', 'character', fields({ gender: '女' }), { extra: { gender: '女' } }],
    [
      'a character with everything',
      'character',
      fields({ nameEn: 'Lin', ageText: ' 29 ', desc: 'd', persona: 'p' }),
      { name_en: 'Lin', desc_prompt: 'd', persona_prompt: 'p', extra: { age: 29, gender: '男' } },
    ],
    ['an age that is no whole number is left out', 'character', fields({ ageText: '29.5' }), { extra: { gender: '男' } }],
    ['an age past 200 is left out', 'character', fields({ ageText: '201' }), { extra: { gender: '男' } }],
    ['age 0 is kept', 'character', fields({ ageText: '0' }), { extra: { age: 0, gender: '男' } }],
    ['a prop has no extra and no persona', 'prop', fields({ persona: 'ignored', ageText: '3' }), {}],
  ] as const)('%s', (_name, kind, typed, expected) => {
    expect(createInput('p1', kind, typed)).toEqual({ project_id: 'p1', kind, name: '林夏', desc_prompt: typed.desc, ...expected });
  });
});

describe('prepared images', () => {
  it('keeps the first nine', () => {
    let images: { dataBase64: string; preview: string }[] = [];
    for (let i = 0; i < 10; i++) images = withImage(images, { dataBase64: String(i), preview: '' });
    expect(images.map((image) => image.dataBase64)).toEqual(['0', '1', '2', '3', '4', '5', '6', '7', '8']);
  });
});
