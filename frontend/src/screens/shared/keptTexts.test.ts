import { beforeEach, describe, expect, it, vi } from 'vitest';
import { keptOutcome } from './fieldDraftsModel';

type KeptModule = typeof import('./keptTexts');

/** A page of its own: the module loaded afresh has a name of its own, over the one storage of the origin. */
async function openPage(): Promise<KeptModule> {
  vi.resetModules();
  return import('./keptTexts');
}

const texts = (page: KeptModule, live: ReadonlySet<string> | null = null) =>
  page.keptTexts('episode', 'e1', 'script', live).map(({ text, own }) => ({ text, own }));

/** The names of the pages that kept something, as their lock names them. */
const writers = () =>
  Object.keys(localStorage)
    .filter((key) => key.startsWith('vm.kept.'))
    .map((key) => JSON.parse(localStorage.getItem(key) ?? '{}').tab as string);

beforeEach(() => localStorage.clear());

describe('kept texts, per page and field', () => {
  it('keeps one text per page for one field: neither page overwrites the other, and each forgets only its own', async () => {
    const first = await openPage();
    const second = await openPage();
    first.keepText('episode', 'e1', 'script', { text: 'S 场1', base: 'S' });
    second.keepText('episode', 'e1', 'script', { text: 'S 场2', base: 'S' });
    first.keepText('episode', 'e1', 'script', { text: 'S 场1 续', base: 'S' });
    expect(texts(first)).toEqual([{ text: 'S 场1 续', own: true }]);
    expect(texts(second)).toEqual([{ text: 'S 场2', own: true }]);
    second.forgetText('episode', 'e1', 'script');
    expect(texts(second)).toEqual([]);
    expect(texts(first)).toEqual([{ text: 'S 场1 续', own: true }]);
  });

  it.each([
    ['a page still open keeps its text to itself', false, (tab: string) => new Set([tab]), []],
    ['a page that said it went gives its text to any page', true, (tab: string) => new Set([tab]), ['S 走了']],
    ['a page gone without a word (no lock held any more) gives its text to any page', false, () => new Set<string>(), ['S 走了']],
    ['without locks, a page that said nothing keeps its text', false, () => null, []],
  ])('%s', async (_, released, live, expected) => {
    const gone = await openPage();
    gone.keepText('episode', 'e1', 'script', { text: 'S 走了', base: 'S' });
    if (released) gone.releaseKeptTexts();
    const [tab] = writers();
    const opener = await openPage();
    expect(opener.keptTexts('episode', 'e1', 'script', live(tab)).map((entry) => entry.text)).toEqual(expected);
  });

  it('offers the texts of one field oldest first, and takes one into this page’s own place', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    try {
      for (const [time, text] of [
        [2000, 'S 后'],
        [1000, 'S 先'],
      ] as const) {
        vi.setSystemTime(time);
        const page = await openPage();
        page.keepText('episode', 'e1', 'script', { text, base: 'S' });
        page.releaseKeptTexts();
      }
    } finally {
      vi.useRealTimers();
    }
    const opener = await openPage();
    const [older, newer] = opener.keptTexts('episode', 'e1', 'script');
    expect([older.text, newer.text]).toEqual(['S 先', 'S 后']);
    opener.takeKept('episode', 'e1', 'script', older);
    expect(texts(opener)).toEqual([
      { text: 'S 先', own: true },
      { text: 'S 后', own: false },
    ]);
    // Taken, it is this page's again: another page does not see it while this one lives.
    const other = await openPage();
    expect(texts(other)).toEqual([{ text: 'S 后', own: false }]);
  });

  it('sets this page’s own text aside, free for any page, so the field’s new typing does not overwrite it', async () => {
    const page = await openPage();
    page.keepText('episode', 'e1', 'script', { text: 'S 早先', base: 'S' });
    const [mine] = page.keptTexts('episode', 'e1', 'script');
    page.setKeptAside(mine);
    page.keepText('episode', 'e1', 'script', { text: 'S 现在', base: 'S' });
    expect(texts(page)).toEqual(
      expect.arrayContaining([
        { text: 'S 早先', own: false },
        { text: 'S 现在', own: true },
      ]),
    );
    const other = await openPage();
    expect(texts(other)).toEqual([{ text: 'S 早先', own: false }]);
  });

  it.each([
    ['a closed question keeps the text for the next open', () => undefined, ['S 我的', 'S 别页的']],
    [
      'this page storing typing of the field answers the text it showed',
      (page: KeptModule) => page.answerClosedByStore('episode', 'e1', 'script'),
      ['S 别页的'],
    ],
    [
      'typing of another field or record answers nothing',
      (page: KeptModule) => {
        page.answerClosedByStore('episode', 'e1', 'logline');
        page.answerClosedByStore('episode', 'e2', 'script');
      },
      ['S 我的', 'S 别页的'],
    ],
  ])('%s', async (_, afterClosing, left) => {
    for (const text of ['S 我的', 'S 别页的']) {
      const gone = await openPage();
      gone.keepText('episode', 'e1', 'script', { text, base: 'S' }, true);
    }
    const page = await openPage();
    const shown = page.keptTexts('episode', 'e1', 'script').find((entry) => entry.text === 'S 我的')!;
    page.dismissKept(shown);
    afterClosing(page);
    expect(
      texts(page)
        .map(({ text }) => text)
        .sort(),
    ).toEqual([...left].sort());
    // Another page never answers what this one showed.
    const other = await openPage();
    other.answerClosedByStore('episode', 'e1', 'script');
    expect(
      texts(other)
        .map(({ text }) => text)
        .sort(),
    ).toEqual([...left].sort());
  });

  it('finds a text kept under the field’s name alone, and drops a damaged one', async () => {
    localStorage.setItem('vm.kept.episode.e1.script', JSON.stringify({ text: 'S 旧', base: 'S', tab: 'old', released: true }));
    localStorage.setItem('vm.kept.episode.e1.script#broken', '{"text": 5');
    const page = await openPage();
    expect(texts(page)).toEqual([{ text: 'S 旧', own: false }]);
    expect(localStorage.getItem('vm.kept.episode.e1.script#broken')).toBeNull();
  });
});

describe('what a kept text comes to over the stored text', () => {
  it.each([
    ['the store holds it', { text: 'S 我的', base: 'S' }, 'S 我的', 'done'],
    ['the store still holds its base', { text: 'S 我的', base: 'S' }, 'S', 'restore'],
    ['its base went and the store holds another text', { text: 'S 我的', base: 'S' }, '代理写的', 'choose'],
    ['a shortened line inside the stored text', { text: '你好', base: '你好吗' }, '你好吗？我很好', 'choose'],
    [
      'a deleted last scene: the stored script holds the rest',
      { text: '场1 夜', base: '场1 夜\n场2 晨' },
      '场1 夜\n场2 晨\n场3 午',
      'choose',
    ],
    ['newer typing that holds it whole is still another text', { text: 'S 我的', base: 'S' }, 'S 我的，后来又写了', 'choose'],
    ['an emptied field is no part of every text', { text: '', base: 'S' }, '代理写的', 'choose'],
    ['a shortened field over its base is still typing', { text: 'S', base: 'S 长' }, 'S 长', 'restore'],
  ] as const)('%s', (_, kept, stored, outcome) => {
    expect(keptOutcome(kept, stored)).toBe(outcome);
  });
});
