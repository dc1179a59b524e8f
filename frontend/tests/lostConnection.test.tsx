import { act, fireEvent, screen, waitFor } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { translate } from '../src/i18n/translate';
import { projectAnswers, toastTexts } from './support/assetFixtures';
import { renderApp, sessionUnknown } from './support/renderApp';

// jsdom lays nothing out: an observer that never calls back lets the script editor mount.
globalThis.ResizeObserver ??= class {
  observe() {}
  unobserve() {}
  disconnect() {}
};

const EPISODE = {
  id: 'e1',
  project_id: 'p1',
  no: 1,
  title: '序章',
  logline: null,
  script: '场1 内景·车厢',
  recap: null,
  status: 'planning',
  shot_count: 0,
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

    // Once the printed address is opened (in another tab), the same editor stores the script.
    app.answer('episode_list', [EPISODE]);
    app.answer('episode_get', EPISODE);
    app.answer('episode_update', ({ patch }: { patch: object }) => ({ ...EPISODE, ...patch }));
    fireEvent.keyDown(scriptField()!, { key: 's', ctrlKey: true });
    await waitFor(() => expect(app.argsOf('episode_update').at(-1)).toMatchObject({ patch: { script: TYPED } }));
    await waitFor(() => expect(document.querySelector('[data-connection-notice]')).toBeNull());
  });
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
