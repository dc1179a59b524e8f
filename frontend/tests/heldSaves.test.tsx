import { act, fireEvent, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { translate } from '../src/i18n/translate';
import { fail } from './support/fakeNative';
import { giveElementsWindowSize } from './support/layoutSize';
import { makeAsset, projectAnswers, toastTexts } from './support/assetFixtures';
import { EPISODE } from './support/episodeFixtures';
import { renderApp } from './support/renderApp';
import { preloadPages } from './support/preloadPages';

beforeAll(() => preloadPages('/', '/p/p1/episodes', '/p/p1/assets'));

// jsdom lays nothing out: an observer that never calls back lets the script editor mount.
globalThis.ResizeObserver ??= class {
  observe() {}
  unobserve() {}
  disconnect() {}
};

// Where a page keeps, as it goes, the saves it holds for the server: the tab's own storage.
const KEPT = 'velmora-held-writes';

const TYPED = '场1 内景·车厢\n林夏：还没保存。';
const AGENT = '场1 内景·车厢\n（助手改写）';
/** The save the last page of this tab held as it went, as that page sent it. */
const HELD = { id: 'e1', patch: { script: TYPED, status: 'scripted' }, basedOn: { script: EPISODE.script } };

const scriptField = () => document.querySelector('[data-episode-editor] textarea') as HTMLTextAreaElement | null;
const question = () => screen.findByRole('dialog');

afterEach(() => sessionStorage.clear());

// A save held for the server dies with its page: the page keeps it in the tab's storage as it
// goes, with the bases its typing began from, so that the tab's next page (the address a restarted
// server printed, opened in the same tab) can send it.
describe('a save held as the page goes', () => {
  it('is kept with its bases in the tab storage, and nothing is kept once it was answered', async () => {
    const app = renderApp({
      route: '/p/p1/episodes',
      answers: { ...projectAnswers, episode_list: [EPISODE], asset_list: [], auth_status: { logged_in: true }, episode_get: EPISODE },
    });
    await waitFor(() => expect(scriptField()).not.toBeNull());
    fireEvent.input(scriptField()!, { target: { value: TYPED } });
    const answering = globalThis.fetch;
    try {
      globalThis.fetch = () => Promise.reject(new TypeError('Failed to fetch'));
      fireEvent.keyDown(scriptField()!, { key: 's', ctrlKey: true });
      await waitFor(() => expect(document.querySelector('[data-connection-notice]')).not.toBeNull());
      window.dispatchEvent(new Event('pagehide'));
      expect(JSON.parse(sessionStorage.getItem(KEPT) ?? '[]')).toEqual([{ name: 'episode_update', args: HELD }]);
    } finally {
      globalThis.fetch = answering;
    }
    // The server answers this page after all: its own save goes, and a later going keeps nothing.
    sessionStorage.clear();
    app.answer('episode_update', { ...EPISODE, script: TYPED });
    await waitFor(() => expect(toastTexts()).toContain('已保存'));
    window.dispatchEvent(new Event('pagehide'));
    expect(sessionStorage.getItem(KEPT)).toBeNull();
  });
});

// The tab's next page finds the kept save and sends it once it starts, over the same bases: the
// store decides, the page asks where a text moved, and each press is told as stored or not run.
describe("the tab's next page", () => {
  const keep = () => sessionStorage.setItem(KEPT, JSON.stringify([{ name: 'episode_update', args: HELD }]));
  const stored = { ...EPISODE, script: TYPED, status: 'scripted' };

  it.each([
    { what: 'sends it over its bases and tells it stored', lang: 'zh-CN', readBack: EPISODE, writes: [HELD] },
    { what: 'sends nothing where the last page’s call had already run', lang: 'en-US', readBack: stored, writes: [] },
  ] as const)('$what', async ({ lang, readBack, writes }) => {
    keep();
    const app = renderApp({
      route: '/',
      lang,
      answers: { ...projectAnswers, project_list: [], episode_get: readBack, episode_update: stored },
    });
    await waitFor(() => expect(toastTexts()).toContain(translate(lang, 'heldSaves.stored')));
    expect(app.argsOf('episode_update')).toEqual(writes);
    expect(sessionStorage.getItem(KEPT)).toBeNull();
  });

  it.each([
    { answer: 'textChoice.keepMine', writes: [HELD, { ...HELD, basedOn: { script: AGENT } }], told: 'heldSaves.stored' },
    { answer: 'textChoice.keepStored', writes: [HELD], told: undefined },
    { answer: 'common.close', writes: [HELD], told: 'textChoice.undecided' },
  ])('asks where an agent stored another script meanwhile, answered "$answer"', async ({ answer, writes, told }) => {
    keep();
    const moved = { ...EPISODE, script: AGENT };
    const app = renderApp({
      route: '/',
      answers: {
        ...projectAnswers,
        project_list: [],
        episode_get: moved,
        episode_update: ({ basedOn }: { basedOn: { script: string } }) =>
          basedOn.script === AGENT ? stored : fail('E_TEXT_CHANGED', 'script'),
      },
    });
    const asked = await question();
    expect(asked).toHaveTextContent('第 1 集「序章」');
    expect(asked).toHaveTextContent(translate('zh-CN', 'limits.fields.script'));
    await app.user.click(within(asked).getByRole('button', { name: translate('zh-CN', answer) }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    if (told)
      await waitFor(() => expect(toastTexts().some((shown) => shown.startsWith(translate('zh-CN', told).split('{{')[0]))).toBe(true));
    expect(app.argsOf('episode_update')).toEqual(writes);
    if (!told) expect(toastTexts()).toEqual([]);
  });

  // The write of an answer is the held save still, not a later save of this page: refused again
  // for another text stored meanwhile, it is asked about again.
  it('asks again when an agent stored once more while the question was open', async () => {
    keep();
    const later = `${AGENT}\n（助手又改了一次）`;
    let script = AGENT;
    const app = renderApp({
      route: '/',
      answers: {
        ...projectAnswers,
        project_list: [],
        episode_get: () => ({ ...EPISODE, script }),
        episode_update: ({ basedOn }: { basedOn: { script: string } }) =>
          basedOn.script === script ? { ...EPISODE, script: TYPED } : fail('E_TEXT_CHANGED', 'script'),
      },
    });
    // Each answer is written over the text its question showed: the bases of the writes tell which.
    const keepMine = async () => {
      const asked = await question();
      await app.user.click(within(asked).getByRole('button', { name: translate('zh-CN', 'textChoice.keepMine') }));
      await waitFor(() => expect(asked).not.toBeInTheDocument());
    };
    await question();
    script = later;
    await keepMine();
    await keepMine();
    await waitFor(() => expect(toastTexts()).toContain(translate('zh-CN', 'heldSaves.stored')));
    expect(app.argsOf('episode_update')).toEqual([HELD, { ...HELD, basedOn: { script: AGENT } }, { ...HELD, basedOn: { script: later } }]);
    expect(toastTexts()).not.toContain(translate('zh-CN', 'heldSaves.superseded'));
  });

  /**
   * The episodes page opened over the kept save, whose way to the store is slow: it reaches the
   * store when the test lets it in. The store takes a script only over the one stored (or as it
   * already is); `heldStored` resolves once it has taken the held save.
   */
  function openOverSlowHeldSave(lang: 'zh-CN' | 'en-US') {
    keep();
    const store = { script: EPISODE.script, letHeldIn: () => {}, heldStored: Promise.resolve() };
    const heldIn = new Promise<void>((resolve) => (store.letHeldIn = resolve));
    let tookHeld = () => {};
    store.heldStored = new Promise<void>((resolve) => (tookHeld = resolve));
    const app = renderApp({
      route: '/p/p1/episodes',
      lang,
      answers: {
        ...projectAnswers,
        episode_list: () => [{ ...EPISODE, script: store.script }],
        episode_get: () => ({ ...EPISODE, script: store.script }),
        asset_list: [],
        auth_status: { logged_in: true },
        episode_update: async ({ patch, basedOn }: { patch: { script: string }; basedOn: { script: string } }) => {
          if (patch.script === TYPED) await heldIn;
          if (![basedOn.script, patch.script].includes(store.script)) return fail('E_TEXT_CHANGED', 'script');
          store.script = patch.script;
          if (patch.script === TYPED) tookHeld();
          return { ...EPISODE, ...patch };
        },
      },
    });
    return { app, store };
  }

  // The director saves the field anew on this page before the held save reaches the store (its
  // answer is slow to come): the store then refuses the held save, whose base has moved, and the
  // director's later save stands. No question about their own save, whatever language.
  it.each(['zh-CN', 'en-US'] as const)('gives way to the director’s later save of the field on this page (%s)', async (lang) => {
    const newer = `${TYPED}\n林夏：重新打开后又改了。`;
    const { app, store } = openOverSlowHeldSave(lang);
    await waitFor(() => expect(scriptField()).not.toBeNull());
    fireEvent.input(scriptField()!, { target: { value: newer } });
    fireEvent.keyDown(scriptField()!, { key: 's', ctrlKey: true });
    await waitFor(() => expect(store.script).toBe(newer));
    store.letHeldIn();
    await waitFor(() => expect(toastTexts()).toContain(translate(lang, 'heldSaves.superseded')));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(store.script).toBe(newer);
    // The held save went out first, and reached the store last; nothing was written after it.
    expect(app.argsOf('episode_update').map(({ patch }) => (patch as { script: string }).script)).toEqual([TYPED, newer]);
  });

  // The held save reaches the store while the director types the same field on the reopened
  // page (its answer was slow to come): it was the director's own press, so the director's next
  // save goes over what it stored, without a question about another window's text.
  it.each([
    { lang: 'zh-CN', saveAt: 'after the held save was answered' },
    { lang: 'en-US', saveAt: 'while the held save is under way' },
  ] as const)('takes a held save stored while the director types as their own ($lang, saved $saveAt)', async ({ lang, saveAt }) => {
    const newer = `${TYPED}\n林夏：重新打开后又改了。`;
    const { app, store } = openOverSlowHeldSave(lang);
    await waitFor(() => expect(scriptField()).not.toBeNull());
    fireEvent.input(scriptField()!, { target: { value: newer } });
    store.letHeldIn();
    if (saveAt === 'after the held save was answered')
      await waitFor(() => expect(toastTexts()).toContain(translate(lang, 'heldSaves.stored')));
    else await store.heldStored;
    fireEvent.keyDown(scriptField()!, { key: 's', ctrlKey: true });
    await waitFor(() => expect(store.script).toBe(newer));
    await waitFor(() => expect(toastTexts()).toContain(translate(lang, 'heldSaves.stored')));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(toastTexts()).not.toContain(translate(lang, 'heldSaves.superseded'));
    const writes = app.argsOf('episode_update') as { patch: { script: string }; basedOn: { script: string } }[];
    expect(writes[0]).toEqual(HELD);
    expect(writes.at(-1)).toMatchObject({ id: 'e1', patch: { script: newer }, basedOn: { script: TYPED } });
  });

  it.each(['zh-CN', 'en-US'] as const)('says the save did not run when the episode was deleted meanwhile (%s)', async (lang) => {
    keep();
    renderApp({
      route: '/',
      lang,
      answers: { ...projectAnswers, project_list: [], episode_get: fail('E_NOT_FOUND'), episode_update: fail('E_NOT_FOUND') },
    });
    const notRun = translate(lang, 'heldSaves.notRun', { values: { reason: translate(lang, 'errors.E_NOT_FOUND') } });
    await waitFor(() => expect(toastTexts()).toContain(notRun));
    await act(async () => {});
    expect(document.querySelector('[data-screen-failed]')).toBeNull();
  });
});

// The asset editor takes a held save of its asset as the episode's editor does: its fields are
// written under other names (a description as `desc_prompt`, an age as a member of `extra`).
describe("the asset editor on the tab's next page", () => {
  giveElementsWindowSize();
  const LIN = makeAsset({ extra: JSON.stringify({ age: '29岁', gender: '女' }) });
  type Stored = { desc_prompt: string; age: unknown };

  it.each([
    {
      lang: 'zh-CN',
      field: 'desc',
      held: { patch: { desc_prompt: '短发，红色风衣' }, basedOn: { desc_prompt: LIN.desc_prompt } },
      newer: '短发，红色风衣，背着相机',
      storedOf: (asset: Stored) => asset.desc_prompt,
      sentNewer: { patch: { desc_prompt: '短发，红色风衣，背着相机' }, basedOn: { desc_prompt: '短发，红色风衣' } },
    },
    {
      lang: 'en-US',
      field: 'age',
      held: { patch: { extra: { age: 30 } }, basedOn: { extra: { age: '29岁' } } },
      newer: '31',
      storedOf: (asset: Stored) => asset.age,
      sentNewer: { patch: { extra: { age: 31 } }, basedOn: { extra: { age: 30 } } },
    },
  ] as const)(
    'takes a held save stored while the director types the $field field as their own ($lang)',
    async ({ lang, field, held, newer, storedOf, sentNewer }) => {
      sessionStorage.setItem(KEPT, JSON.stringify([{ name: 'asset_update', args: { id: LIN.id, ...held } }]));
      const store: Stored = { desc_prompt: LIN.desc_prompt, age: '29岁' };
      const record = () => ({ ...LIN, desc_prompt: store.desc_prompt, extra: JSON.stringify({ age: store.age, gender: '女' }) });
      let letHeldIn = () => {};
      const heldIn = new Promise<void>((resolve) => (letHeldIn = resolve));
      const app = renderApp({
        route: '/p/p1/assets',
        lang,
        answers: {
          ...projectAnswers,
          asset_list: () => [record()],
          asset_get: record,
          voice_list: { cloned: [], presets: [] },
          // The store: it takes each text only over the one stored (or as it already is).
          asset_update: async ({ patch, basedOn }: { patch: Partial<Stored> & { extra?: { age: unknown } }; basedOn: typeof patch }) => {
            if (JSON.stringify(patch) === JSON.stringify(held.patch)) await heldIn;
            const sent = { desc_prompt: patch.desc_prompt, age: patch.extra?.age };
            const over = { desc_prompt: basedOn.desc_prompt, age: basedOn.extra?.age };
            for (const key of ['desc_prompt', 'age'] as const)
              if (sent[key] !== undefined && ![over[key], sent[key]].includes(store[key])) return fail('E_TEXT_CHANGED', key);
            for (const key of ['desc_prompt', 'age'] as const) if (sent[key] !== undefined) store[key] = sent[key] as never;
            return { ...record(), head_version: LIN.head_version + 1 };
          },
        },
      });
      await app.user.click(await screen.findByRole('button', { name: /林夏/ }));
      const editor = await screen.findByRole('dialog');
      const typed = editor.querySelector(`[name="${field}"]`) as HTMLInputElement;
      fireEvent.change(typed, { target: { value: newer } });
      letHeldIn();
      await waitFor(() => expect(toastTexts()).toContain(translate(lang, 'heldSaves.stored')));
      await app.user.click(within(editor).getByRole('button', { name: translate(lang, 'common.save') }));
      await waitFor(() => expect(String(storedOf(store))).toBe(newer));
      await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
      expect(toastTexts()).not.toContain(translate(lang, 'heldSaves.superseded'));
      expect(app.argsOf('asset_update')).toEqual([
        { id: LIN.id, ...held },
        { id: LIN.id, ...sentNewer },
      ]);
    },
  );
});
