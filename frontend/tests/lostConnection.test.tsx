import { act, fireEvent, screen, waitFor, within } from '@testing-library/react';
import { beforeAll, describe, expect, it } from 'vitest';
import { translate } from '../src/i18n/translate';
import { makeAsset, projectAnswers, toastTexts } from './support/assetFixtures';
import { giveElementsWindowSize } from './support/layoutSize';
import { EPISODE } from './support/episodeFixtures';
import { renderApp, sessionUnknown } from './support/renderApp';
import { preloadPages } from './support/preloadPages';

beforeAll(() => preloadPages('/', '/p/p1/assets', '/p/p1/episodes', '/p/p1/shots'));

// jsdom lays nothing out: an observer that never calls back lets the script editor mount.
globalThis.ResizeObserver ??= class {
  observe() {}
  unobserve() {}
  disconnect() {}
};

const TYPED = '场1 内景·车厢\n林夏：还没保存。';
// What the screen reads again when the director comes back to the tab or a save fails.
const READS = ['episode_list', 'asset_list', 'project_get', 'task_stats', 'auth_status'];

const scriptField = () => document.querySelector('[data-episode-editor] textarea') as HTMLTextAreaElement | null;

/** The screen's reads made again, as coming back to the tab does once they are stale. */
const readAgain = (app: ReturnType<typeof renderApp>) => act(() => app.client.invalidateQueries());

// `velmora serve` was restarted under an open page holding an unsaved script: coming back to the
// tab and saving meet a server that does not know the page. The editor stays with the script,
// one notice in the page's language says what happened, and no error state claims the stored
// data cannot be read.
describe('a restart under an unsaved script', () => {
  it.each(['zh-CN', 'en-US'] as const)('keeps the editor and its text, told once in %s', async (lang) => {
    const app = renderApp({
      route: '/p/p1/episodes',
      lang,
      answers: { ...projectAnswers, episode_list: [EPISODE], asset_list: [], auth_status: { logged_in: true } },
    });
    await waitFor(() => expect(scriptField()).not.toBeNull());
    fireEvent.input(scriptField()!, { target: { value: TYPED } });

    // A save writes over the stored text its typing began from; the store says whether it moved.
    for (const command of [...READS, 'episode_get', 'episode_update']) app.answer(command, sessionUnknown());
    await readAgain(app);
    await waitFor(() => expect(app.calls.filter((c) => c.command === 'episode_list').length).toBeGreaterThan(1));
    fireEvent.keyDown(scriptField()!, { key: 's', ctrlKey: true });
    await waitFor(() => expect(app.argsOf('episode_update')).toHaveLength(1));
    await readAgain(app);

    const told = translate(lang, 'errors.E_SESSION_ENDED');
    await waitFor(() => expect(document.querySelectorAll('[data-connection-notice]')).toHaveLength(1));
    expect(document.querySelector('[data-connection-notice]')).toHaveTextContent(told);
    expect(screen.getAllByText(told)).toHaveLength(1);
    expect(toastTexts()).not.toContain(told);
    expect(document.querySelector('[data-screen-failed]')).toBeNull();
    expect(screen.queryByText(translate(lang, 'common.screenFailedHint'))).toBeNull();
    expect(scriptField()!.value).toBe(TYPED);

    // Once the printed address is opened (in another tab) the page's calls are answered again,
    // and the save that met the restart is sent again as it was, with no further press.
    for (const command of READS) app.answer(command, projectAnswers[command as keyof typeof projectAnswers] ?? []);
    app.answer('episode_list', [EPISODE]);
    app.answer('auth_status', { logged_in: true });
    app.answer('episode_get', EPISODE);
    app.answer('episode_update', ({ patch }: { patch: object }) => ({ ...EPISODE, ...patch }));
    await readAgain(app);
    await waitFor(() => expect(app.argsOf('episode_update')).toHaveLength(2));
    expect(app.argsOf('episode_update')[1]).toEqual(app.argsOf('episode_update')[0]);
    await waitFor(() => expect(document.querySelector('[data-connection-notice]')).toBeNull());
    await waitFor(() => expect(toastTexts()).toContain(translate(lang, 'episodes.saved')));
  });
});

// The server out of reach (nothing answers; the event stream may stay up) while a save is on its
// way: the notice says so while, and only while, nothing answers, and the page asks the server
// again and again. The first answer ends the notice and sends the lost save again as it was,
// over the same bases, so the store still decides; a save the server ran before its answer was
// lost is not run twice.
describe('a save lost while the server is out of reach', () => {
  giveElementsWindowSize();
  const TICKET = makeAsset({ id: 'a1', kind: 'prop', name: '旧车票', desc_prompt: '泛黄的车票' });
  const episodeSave = {
    route: '/p/p1/episodes',
    answers: { episode_list: [EPISODE], asset_list: [], auth_status: { logged_in: true }, episode_get: EPISODE },
    async type() {
      await waitFor(() => expect(scriptField()).not.toBeNull());
      fireEvent.input(scriptField()!, { target: { value: TYPED } });
    },
    save: async () => void fireEvent.keyDown(scriptField()!, { key: 's', ctrlKey: true }),
    write: 'episode_update',
    readBack: 'episode_get',
    stored: { ...EPISODE, script: TYPED },
    told: '已保存',
  };
  const assetSave = {
    route: '/p/p1/assets',
    answers: { asset_list: [TICKET], asset_get: TICKET },
    async type(app: ReturnType<typeof renderApp>) {
      await app.user.click(await screen.findByRole('tab', { name: '道具' }));
      await app.user.click(await screen.findByRole('button', { name: /旧车票/ }));
      const desc = (await screen.findByRole('dialog')).querySelector('textarea[name=desc]') as HTMLTextAreaElement;
      await app.user.type(desc, '，边角撕破');
    },
    save: (app: ReturnType<typeof renderApp>) => app.user.click(within(screen.getByRole('dialog')).getByRole('button', { name: '保存' })),
    write: 'asset_update',
    readBack: 'asset_get',
    stored: { ...TICKET, desc_prompt: '泛黄的车票，边角撕破', head_version: 2 },
    told: '已保存，产生新版本 v2',
  };
  it.each([
    { what: 'an episode save', ...episodeSave, ranBeforeLost: false },
    { what: 'an asset save', ...assetSave, ranBeforeLost: false },
    { what: 'an asset save the server ran before its answer was lost', ...assetSave, ranBeforeLost: true },
  ])(
    '$what is stored once the server answers again',
    async ({ route, answers, type, save, write, readBack, stored, told, ranBeforeLost }) => {
      const app = renderApp({ route, answers: { ...projectAnswers, ...answers } });
      await type(app);
      const answering = globalThis.fetch;
      try {
        // Nothing answers from now on.
        globalThis.fetch = () => Promise.reject(new TypeError('Failed to fetch'));
        await save(app);
        await waitFor(() =>
          expect(document.querySelector('[data-connection-notice]')).toHaveAttribute('data-connection-notice', 'E_SERVER_UNREACHABLE'),
        );
        expect(toastTexts()).toEqual([]);
      } finally {
        // The server answers again: it holds the write already when it ran it before the answer was lost.
        app.answer(readBack, ranBeforeLost ? stored : answers[readBack as keyof typeof answers]);
        app.answer(write, stored);
        globalThis.fetch = answering;
      }
      const back = app.calls.length;
      await waitFor(() => expect(toastTexts()).toEqual([told]));
      expect(document.querySelector('[data-connection-notice]')).toBeNull();
      // Sent again, as it was, on the first answer (the page's own check of the server, or any
      // other call), after the record was read back.
      const since = app.calls.slice(back).map((call) => call.command);
      expect(since.slice(0, since.indexOf(readBack)).filter((command) => command === '__shell/app_version').length).toBeLessThanOrEqual(2);
      expect(app.argsOf(write)).toHaveLength(ranBeforeLost ? 0 : 1);
      if (!ranBeforeLost) expect(since.indexOf(write)).toBeGreaterThan(since.indexOf(readBack));
    },
  );
});

// Another program on another port signed this browser out of the page's server before its
// screen was read: what could not be read is shown as not read yet (under the one notice), never
// as an empty board, an empty list or a made-up version.
describe('a first read that meets the loss', () => {
  const board = {
    ...projectAnswers,
    episode_list: [EPISODE],
    asset_list: [],
    auth_status: { logged_in: true },
    shot_list: sessionUnknown(),
  };
  it.each([
    { screen: 'the shot board', route: '/p/p1/shots', answers: board, madeUp: [/0 镜/, /预计全集/] },
    {
      screen: 'the home list and its title bar',
      route: '/',
      answers: { project_list: sessionUnknown(), '__shell/app_version': sessionUnknown() },
      madeUp: [/新建项目/, /v\d/],
    },
  ])('shows $screen as not read yet', async ({ route, answers, madeUp }) => {
    renderApp({ route, answers });
    await waitFor(() => expect(document.querySelector('[data-connection-notice]')).not.toBeNull());
    await waitFor(() => expect(screen.getAllByText(translate('zh-CN', 'common.loading')).length).toBeGreaterThan(0));
    for (const pattern of madeUp) expect(document.body.textContent).not.toMatch(pattern);
  });
});
