import { screen, within } from '@testing-library/react';
import { beforeAll, describe, expect, it } from 'vitest';
import { REPEAT_MS } from '../src/bridge/onceCommands';
import { withClocksStill } from './support/clocksStill';
import { giveElementsWindowSize } from './support/layoutSize';
import { collectToasts } from './support/collectToasts';
import { renderApp } from './support/renderApp';
import { preloadPages } from './support/preloadPages';
import { makeTask } from './support/taskFixtures';

// A double click or Enter pressed twice on a control that creates, spends or signs in sends its
// command once, also when the first run has ended before the second press lands (the fake
// native side answers at once, as a loopback call on an idle machine does).
//
// The rules that tell a second press of one wish read the page's clocks (the events' time stamps,
// `performance.now()`); on a loaded machine the test's two presses can lie further apart than any
// person's. So the clocks are held still while the control is pressed twice: the presses land
// within the window by construction, however slow the machine.

// The projects home lays its cards out by the window's size.
giveElementsWindowSize();
beforeAll(() => preloadPages('/login', '/', '/p/p1/tasks'));

type App = ReturnType<typeof renderApp>;

/** The control's button, and the field where Enter sends it (the button itself when there is none). */
interface Reached {
  button: HTMLElement;
  field?: HTMLElement;
}

/** How a control is pressed twice: a double click on its button, or Enter twice in its field. */
const presses: [string, (app: App, control: Reached) => Promise<void>][] = [
  ['a double click', (app, { button }) => app.user.dblClick(button)],
  [
    'Enter pressed twice',
    async (app, { button, field = button }) => {
      field.focus();
      await app.user.keyboard('{Enter}{Enter}');
    },
  ],
];

interface Control {
  name: string;
  route: string;
  signedInAs?: null;
  answers: Record<string, unknown>;
  command: string;
  /** The success toast of the one action, shown once. */
  toast?: string;
  /** Brings the control on screen and returns it. */
  reach: (app: App) => Promise<Reached>;
}

const controls: Control[] = [
  {
    name: 'signing in',
    route: '/login',
    signedInAs: null,
    answers: { auth_login: 'user-1' },
    command: 'auth_login',
    toast: '登录成功',
    reach: async (app) => {
      await app.user.type(await screen.findByPlaceholderText('邮箱'), 'neo@matrix.io');
      const field = screen.getByPlaceholderText('密码');
      await app.user.type(field, 'red-pill-42');
      return { button: screen.getByRole('button', { name: '登 录' }), field };
    },
  },
  {
    name: 'signing up',
    route: '/login',
    signedInAs: null,
    answers: { auth_register: 'user-1' },
    command: 'auth_register',
    toast: '注册成功，礼包钻石已到账',
    reach: async (app) => {
      await app.user.click(await screen.findByRole('button', { name: '注册' }));
      await app.user.type(screen.getByPlaceholderText('邮箱'), 'neo@matrix.io');
      const field = screen.getByPlaceholderText('密码 (至少 8 位)');
      await app.user.type(field, 'red-pill-42');
      return { button: screen.getByRole('button', { name: '注 册' }), field };
    },
  },
  {
    name: 'refining a new project’s logline',
    route: '/',
    answers: {
      auth_status: { logged_in: true, email: 'neo@matrix.io', nickname: 'neo', credits: 100 },
      project_list: [],
      storage_root: '/data/media',
      styles_sync: [],
      styles_list: [],
      ai_suggest_project: [{ title: 'T', logline: '雪夜列车' }],
    },
    command: 'ai_suggest_project',
    reach: async (app) => {
      await app.user.click(await screen.findByRole('button', { name: '+ 新建项目' }));
      const dialog = within(screen.getByRole('dialog'));
      await app.user.type(dialog.getByRole('textbox', { name: '一句话梗概' }), '夜车');
      return { button: dialog.getByRole('button', { name: 'AI 优化' }) };
    },
  },
  {
    name: 'retrying a failed task',
    route: '/p/p1/tasks',
    answers: {
      project_get: { id: 'p1', title: 'Night Train', style_prompt: '' },
      task_stats: { active: 0, today_succeeded: 0, failed: 1, total: 1 },
      task_count: 1,
      task_list: [makeTask(1, { status: 'failed', error_code: 'E_SERVER', error_msg: 'no video url' })],
      task_retry: null,
    },
    command: 'task_retry',
    reach: async () => ({ button: await screen.findByRole('button', { name: '重试 ↻' }) }),
  },
];

describe('a control pressed twice', () => {
  for (const control of controls) {
    it.each(presses)(`sends one call and tells it once when ${control.name} gets %s`, async (_press, press) => {
      // Runs of the same call by the test before are over.
      await new Promise((resolve) => setTimeout(resolve, REPEAT_MS));
      const app = renderApp({ route: control.route, signedInAs: control.signedInAs, answers: control.answers });
      const reached = await control.reach(app);
      const toasts = collectToasts();
      await withClocksStill(() => press(app, reached));
      // Whatever the second press would send has been sent by now.
      await new Promise((resolve) => setTimeout(resolve, 200));
      toasts.unsubscribe();
      expect(app.argsOf(control.command)).toHaveLength(1);
      if (control.toast) expect(toasts.texts.filter((text) => text === `success:${control.toast}`)).toHaveLength(1);
    });
  }
});
