import { describe, expect, it } from 'vitest';
import { productionCode } from '../shared/productionCode';
import {
  assetBarRows,
  chosenEpisode,
  draftInstruction,
  draftedTexts,
  episodeBadgeColour,
  episodeCardNote,
  episodeName,
  episodeSavePatch,
  episodeTexts,
  highlightNames,
  shotBoardAddress,
} from './episodeModel';
import { followStore, hasChanges, openDrafts } from '../shared/fieldDraftsModel';

const stored = { no: 3, title: null, logline: '梗概', script: '场1 内景', recap: null, status: 'planning', shot_count: 4 };

describe('episode rules', () => {
  it.each<['E' | 'S' | 'C', number, string]>([
    ['E', 3, 'E03'],
    ['S', 1, 'S01'],
    ['C', 12, 'C12'],
    ['C', 123, 'C123'],
  ])('%s %i reads %s', (letter, no, code) => {
    expect(productionCode(letter, no)).toBe(code);
  });

  it.each([
    ['planning', 'gray'],
    ['scripted', 'accent'],
    ['generating', 'accent'],
    ['done', 'ok'],
    ['archived', 'gray'],
  ])('status %s has a %s badge', (status, colour) => {
    expect(episodeBadgeColour(status)).toBe(colour);
  });

  it('is dirty when a text differs from the stored one, null counting as empty', () => {
    const texts = episodeTexts(stored);
    expect(texts).toEqual({ title: '', logline: '梗概', script: '场1 内景', recap: '' });
    const opened = openDrafts(texts);
    expect(hasChanges(followStore(opened, episodeTexts(stored)))).toBe(false);
    expect(hasChanges({ ...opened, draft: { ...texts, title: 'x' } })).toBe(true);
    expect(hasChanges({ ...opened, draft: { ...texts, script: '场1 内景 ' } })).toBe(true);
  });

  it.each([
    ['a planned episode with a script becomes scripted', 'planning', '场1', 'scripted'],
    ['a script of white space sends no status', 'planning', ' \n\u3000', undefined],
    ['a scripted episode sends no status', 'scripted', '场1', undefined],
    ['a finished episode is never moved back', 'done', '场1', undefined],
    ['an episode being generated is never moved back', 'generating', '场1', undefined],
  ])('%s', (_name, status, script, sent) => {
    const changed = { title: 't' };
    expect(episodeSavePatch(changed, script, status)).toEqual(sent ? { ...changed, status: sent } : changed);
  });

  it.each([
    ['', undefined],
    ['  \n ', undefined],
    ['  上一集林夏离开了。 ', '前情提要参考:\n上一集林夏离开了。'],
  ])('story so far %j gives the instruction %j', (story, instruction) => {
    expect(draftInstruction(story)).toBe(instruction);
  });

  it('writes the draft’s title and script where the model wrote them, and nothing else', () => {
    expect(draftedTexts({ title: '  新标题 ', script: '新剧本\n' })).toEqual({ title: '新标题', script: '新剧本' });
    expect(draftedTexts({ title: ' ', script: '新剧本' })).toEqual({ script: '新剧本' });
    expect(draftedTexts({ title: ' ', script: '' })).toEqual({});
  });

  it('names an untitled episode by its code and shows its shot count without a logline', () => {
    expect(episodeName(stored)).toBe('E03');
    expect(episodeName({ ...stored, title: '雨夜' })).toBe('雨夜');
    expect(episodeCardNote({ logline: '', shot_count: 4 })).toBe('4 shots');
    expect(episodeCardNote({ logline: '梗概', shot_count: 4 })).toBe('梗概');
  });

  it('marks the names of characters that are longer than one character', () => {
    const assets = [
      { kind: 'character', name: '林夏', name_en: 'Lin Xia' },
      { kind: 'scene', name: '客厅', name_en: null },
      { kind: 'character', name: '雪', name_en: ' J ' },
      { kind: 'character', name: '周屿', name_en: '' },
    ];
    expect(highlightNames(assets)).toEqual(['林夏', 'Lin Xia', '周屿']);
  });

  it.each([
    ['the held one', 'e2', 'e2'],
    ['the first when none is held', null, 'e1'],
    ['the first when the held one is gone', 'gone', 'e1'],
  ])('chooses %s', (_, held, id) => {
    expect(chosenEpisode([{ id: 'e1' }, { id: 'e2' }], held)?.id).toBe(id);
  });

  it('chooses nothing in a project without episodes', () => {
    expect(chosenEpisode([], 'e1')).toBeUndefined();
  });

  it('leads a split to the shot board of the same episode', () => {
    expect(shotBoardAddress('p1', 'e 7')).toBe('/p/p1/shots?ep=e%207');
  });

  it('groups the asset bar by character, scene and prop, leaving other kinds out', () => {
    const assets = [
      { kind: 'prop', name: '怀表' },
      { kind: 'character', name: '林夏' },
      { kind: 'voice', name: '旁白' },
      { kind: 'character', name: '老周' },
    ];
    expect(assetBarRows(assets).map((row) => [row.kind, row.assets.map((a) => a.name)])).toEqual([
      ['character', ['林夏', '老周']],
      ['scene', []],
      ['prop', ['怀表']],
    ]);
  });
});
