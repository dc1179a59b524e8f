import { describe, expect, it } from 'vitest';
import type { StyleRow } from '../../bridge/api/style';
import {
  canCreate,
  canRefineLogline,
  customGenreShown,
  emptyForm,
  isCustomGenre,
  pickGenreChip,
  projectInput,
  typeCustomGenre,
  type NewProjectForm,
} from './newProjectModel';

const chips = ['甜宠', '霸总', '悬疑'];

describe('genre', () => {
  // [what happens, steps from the empty form, genre, custom input shows, custom border]
  const steps: [string, ((f: NewProjectForm) => NewProjectForm)[], string | null, string, boolean][] = [
    ['a chip is chosen', [(f) => pickGenreChip(f, '霸总')], '霸总', '', false],
    ['the chosen chip again clears it', [(f) => pickGenreChip(f, '霸总'), (f) => pickGenreChip(f, '霸总')], null, '', false],
    ['another chip replaces it', [(f) => pickGenreChip(f, '霸总'), (f) => pickGenreChip(f, '悬疑')], '悬疑', '', false],
    ['a genre of ones own is trimmed', [(f) => typeCustomGenre(f, ' 赛博 朋克 ')], '赛博 朋克', ' 赛博 朋克 ', true],
    ['spaces only clear it', [(f) => pickGenreChip(f, '霸总'), (f) => typeCustomGenre(f, '   ')], null, '   ', false],
    ['typing a chip text selects the chip', [(f) => typeCustomGenre(f, '甜宠')], '甜宠', '', false],
    [
      'a chip after a custom genre empties the input',
      [(f) => typeCustomGenre(f, '赛博'), (f) => pickGenreChip(f, '甜宠')],
      '甜宠',
      '',
      false,
    ],
  ];
  it.each(steps)('%s', (_what, actions, genre, shown, custom) => {
    const form = actions.reduce((f, act) => act(f), emptyForm);
    expect(form.genre).toBe(genre);
    expect(customGenreShown(form, chips)).toBe(shown);
    expect(isCustomGenre(form, chips)).toBe(custom);
  });
});

describe('buttons', () => {
  it.each([
    ['', '', false, false],
    ['   ', ' \n ', false, false],
    [' 夜航 ', 'x', true, true],
  ])('title %j, logline %j → create %s, refine %s', (title, logline, create, refine) => {
    const form = { ...emptyForm, title, logline };
    expect(canCreate(form)).toBe(create);
    expect(canRefineLogline(form)).toBe(refine);
  });
});

describe('project input', () => {
  const styles: StyleRow[] = [
    { id: 's1', name: 'Noir', prompt: 'film noir, high contrast', image_url: '' },
    { id: 's2', name: 'Blank', prompt: '', image_url: '' },
  ];
  it.each<[string, Partial<NewProjectForm>, object]>([
    ['only a title, sent as typed', { title: '  夜航西站 ' }, { title: '  夜航西站 ', aspect_ratio: '9:16' }],
    [
      'everything',
      { title: 'T', genre: '悬疑', logline: 'A train.', aspect: '16:9', styleId: 's1' },
      { title: 'T', genre: '悬疑', logline: 'A train.', aspect_ratio: '16:9', style_prompt: 'film noir, high contrast' },
    ],
    ['a style without a prompt, an empty logline', { title: 'T', styleId: 's2', logline: '  ' }, { title: 'T', aspect_ratio: '9:16' }],
    ['a style no longer listed', { title: 'T', styleId: 'gone' }, { title: 'T', aspect_ratio: '9:16' }],
  ])('%s', (_what, form, input) => {
    // Absent members are undefined, which the bridge leaves out of the JSON.
    expect(JSON.parse(JSON.stringify(projectInput({ ...emptyForm, ...form }, styles)))).toEqual(input);
  });
});
