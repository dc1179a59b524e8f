import { fireEvent, screen, waitFor, within } from '@testing-library/react';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { translate } from '../src/i18n/translate';
import { projectAnswers, toastTexts } from './support/assetFixtures';
import { renderApp } from './support/renderApp';
import { makeShot } from './support/shotFixtures';
import { preloadPages } from './support/preloadPages';

// A generation the queue refuses at once (no sign-in, too few credits) is told as failed by the
// task's event, which can reach the page before the answer of the command that queued it.

beforeAll(() => preloadPages('/p/p1/shots'));
// jsdom lays nothing out: the shot list, which draws only the cards in view, gets a column the height of a window.
beforeAll(() => Object.defineProperty(HTMLElement.prototype, 'clientHeight', { configurable: true, get: () => 800 }));
afterAll(() => Reflect.deleteProperty(HTMLElement.prototype, 'clientHeight'));

describe('a generation refused at once', () => {
  it.each([
    { what: 'its failure heard before the answer', failedFirst: true, taskId: 'task-1' },
    { what: 'its failure heard after the answer', failedFirst: false, taskId: 'task-2' },
  ] as const)('is told as failed, never as queued after it: $what', async ({ failedFirst, taskId }) => {
    const failed = { id: taskId, status: 'failed', target_type: 'shot', target_id: 's1', error_code: 'E_NOT_LOGGED_IN' };
    let tellFailed: () => unknown = () => undefined;
    const app = renderApp({
      route: '/p/p1/shots?ep=e1',
      answers: {
        ...projectAnswers,
        episode_list: [{ id: 'e1', project_id: 'p1', no: 1, title: '夜车', shot_count: 1, status: 'scripted' }],
        asset_list: [],
        shot_list: [makeShot()],
        take_list: [],
        shot_compose_prompt: { text: '林夏跑向站台', segments: [], ref_images: [], ref_limit: 4, truncated: [] },
        settings_get: { logged_in: 'true' },
        ai_models: { video: [{ id: 'v1', name: 'V1', is_default: true, max_duration_s: 12 }], image: [], llm: [] },
        ai_estimate: { credits: 30, sufficient: true, balance: 500 },
        shot_generate: async () => {
          if (failedFirst) await tellFailed();
          return taskId;
        },
      },
    });
    tellFailed = () => app.emit('task_updated', failed);
    const editor = () => document.querySelector('[data-shot-editor]') as HTMLElement;
    await waitFor(() => expect(document.querySelector('[data-shot-card="s1"]')).not.toBeNull());
    fireEvent.click(document.querySelector('[data-shot-card="s1"]')!);
    await waitFor(() => expect(editor()).not.toBeNull());
    await app.user.click(within(editor()).getByRole('button', { name: translate('zh-CN', 'shots.generate') }));
    await waitFor(() => expect(app.argsOf('shot_generate')).toHaveLength(1));
    const failToast = translate('zh-CN', 'tasks.failToast', { values: { code: 'E_NOT_LOGGED_IN' } });
    const queued = translate('zh-CN', 'shots.generating');
    if (failedFirst) {
      await waitFor(() => expect(toastTexts()).toContain(failToast));
      // The command's answer has been handled: its pending state is over.
      await waitFor(() => expect(within(editor()).getByRole('button', { name: translate('zh-CN', 'shots.generate') })).toBeEnabled());
      expect(toastTexts().filter((text) => text === queued || text === failToast)).toEqual([failToast]);
    } else {
      await waitFor(() => expect(toastTexts()).toContain(queued));
      await tellFailed();
      await waitFor(() => expect(toastTexts()).toContain(failToast));
      expect(toastTexts().filter((text) => text === queued || text === failToast)).toEqual([queued, failToast]);
    }
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});
