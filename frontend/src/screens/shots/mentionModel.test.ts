import { describe, expect, it } from 'vitest';
import { insertMention, removeMentions, togglePick } from './mentionModel';

const lin = { id: 'a1b2', name: '林夏' };

describe('mentions', () => {
  it('puts the mention in place of the selection and the caret after it', () => {
    expect(insertMention('跑向站台', 2, 2, lin)).toEqual({ text: '跑向@a1b2 林夏 站台', caret: 11 });
    expect(insertMention('跑向站台', 0, 4, lin)).toEqual({ text: '@a1b2 林夏 ', caret: 9 });
  });

  it.each([
    ['the token and the white space after it', '@a1b2 林夏 跑向站台', lin, '跑向站台'],
    ['every occurrence', '@a1b2 林夏 看着 @a1b2 林夏 笑了', lin, '看着 笑了'],
    ['a bare id without the name', '跑向 @a1b2 站台', lin, '跑向 站台'],
    ['the id followed by another word keeps the word', '@a1b2 周屿 来了', lin, '周屿 来了'],
    ['a text that held only the token becomes empty', '@a1b2 林夏 ', lin, ''],
    ['no white space left at the end', '跑向 @a1b2 林夏\n', lin, '跑向'],
    ['names with pattern characters are literal', '@x.y (A+) [b]* 到了', { id: 'x.y', name: '(A+) [b]*' }, '到了'],
    ['a dot in an id matches only a dot', '@xzy 来了', { id: 'x.y', name: 'n' }, '@xzy 来了'],
    ['other assets stay', '@c3 周屿 和 @a1b2 林夏 对视', lin, '@c3 周屿 和 对视'],
  ])('removes %s', (_name, text, asset, left) => {
    expect(removeMentions(text, asset)).toBe(left);
  });
});

describe('picking assets', () => {
  const picked = [
    { asset_id: 'c1', kind: 'character' },
    { asset_id: 's1', kind: 'scene' },
    { asset_id: 'p1', kind: 'prop' },
  ];
  it.each<[string, { id: string; kind: string }, boolean, string[]]>([
    ['tapping the picked scene leaves no scene', { id: 's1', kind: 'scene' }, true, ['c1', 'p1']],
    ['tapping another scene replaces it', { id: 's2', kind: 'scene' }, true, ['c1', 'p1', 's2']],
    ['a scene added as a mention sits beside the picked one', { id: 's2', kind: 'scene' }, false, ['c1', 's1', 'p1', 's2']],
    ['a new character is added at the end', { id: 'c2', kind: 'character' }, false, ['c1', 's1', 'p1', 'c2']],
    ['a picked prop is removed', { id: 'p1', kind: 'prop' }, false, ['c1', 's1']],
  ])('%s', (_name, tapped, single, ids) => {
    expect(togglePick(picked, tapped, single)).toEqual(ids);
  });
});
