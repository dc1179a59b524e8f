import { screen, waitFor, within } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import type { RenderStatus } from '../bridge/api/edit';
import { renderApp } from '../../tests/support/renderApp';
import { installCloseAnswer } from './closeAnswer';
import { tellUnfinishedRenders } from './unfinishedRenders';
import { requestTextChoice, type TextChoice } from '../stores/textChoice';

const running: RenderStatus = {
  project_id: 'p1',
  run_id: 'r1',
  dest_path: '/videos/夜行列车.mp4',
  percent: 42.7,
  state: 'running',
  error: null,
};
const QUESTION = '视频「夜行列车.mp4」正在导出（42%）。退出会停止导出，不会生成视频。仍要退出吗？';

let removeCloseAnswer = () => {};
afterEach(() => removeCloseAnswer());

/** The page as the window finds it with a render running; the window's close asks about it. */
async function closeDuringRender(toldNow: RenderStatus | null = running) {
  const app = renderApp({ element: <div />, answers: { edit_get: { clips: [], tracks: [], render: toldNow } } });
  removeCloseAnswer = installCloseAnswer();
  const close = window.__VELMORA_CLOSE__!;
  expect(await close.prepare(0, true)).toBe(true);
  return { app, answer: close.confirm([running]) };
}

describe("the window's close during an export", () => {
  it.each([
    ['停止导出并退出', true],
    ['继续导出', false],
  ])('asks its own question, not the editor’s: %s closes: %s', async (button, closes) => {
    const { app, answer } = await closeDuringRender();
    await screen.findByText(QUESTION);
    await app.user.click(screen.getByRole('button', { name: button }));
    expect(await answer).toBe(closes);
  });

  it.each([
    ['succeeded', { percent: 100, error: null }],
    ['failed', { error: { code: 'E_FFMPEG', detail: 'killed' } }],
  ] as const)('withdraws the question once the render has %s under it', async (state, end) => {
    const { app, answer } = await closeDuringRender();
    await screen.findByText(QUESTION);
    app.emit('export_progress', { ...running, run_id: 'another', state, ...end });
    expect(screen.getByText(QUESTION)).toBeInTheDocument();
    app.emit('export_progress', { ...running, state, ...end });
    expect(await answer).toBe(false);
    expect(screen.queryByText(QUESTION)).toBeNull();
  });

  it('withdraws at once a question about a render that ended before the page listened', async () => {
    const { answer } = await closeDuringRender({ ...running, state: 'succeeded', percent: 100 });
    expect(await answer).toBe(false);
    expect(screen.queryByText(QUESTION)).toBeNull();
  });
});

describe("the window's close with a text question on screen", () => {
  const UNSTORED = /有输入的文字未能保存/;
  const texts = () => [...document.querySelectorAll('[role=dialog]')].map((dialog) => dialog.textContent ?? '');

  /** A text question open (its answer stores the typing) as the window's close begins. */
  async function closeUnderQuestion(rendering: boolean) {
    const app = renderApp({ element: <div />, answers: { edit_get: { clips: [], tracks: [], render: running } } });
    removeCloseAnswer = installCloseAnswer();
    const chosen = requestTextChoice({ record: '镜头 C02', field: '动作描述', mine: '我的', stored: '别处写的' });
    await screen.findByText(/镜头 C02的「动作描述」/);
    const close = window.__VELMORA_CLOSE__!;
    expect(await close.prepare(0, rendering)).toBe(true);
    return { app, close, chosen };
  }

  it.each([
    ['without a render', false, []],
    ['with a render running', true, [running]],
  ] as const)('%s: its question is drawn over the text question and says the typing waits on it', async (_, rendering, renders) => {
    const { app, close } = await closeUnderQuestion(rendering);
    const answer = close.confirm([...renders]);
    await waitFor(() => expect(texts()).toHaveLength(2));
    expect(texts()[1]).toMatch(UNSTORED);
    await app.user.click(within(screen.getAllByRole('dialog')[1]).getByRole('button', { name: '返回' }));
    expect(await answer).toBe(false);
    expect(texts()).toEqual([expect.stringMatching(/镜头 C02的「动作描述」/)]);
  });

  // The text question answered before the close asks, or under the close's question (the
  // keyboard's focus left on it): either way no question then says the typing is unstored.
  it.each([
    ['without a render', 'before the close asks', false, [], undefined],
    ['with a render running', 'before the close asks', true, [running], QUESTION],
    ['without a render', "under the close's question", false, [], undefined],
    ['with a render running', "under the close's question", true, [running], QUESTION],
  ] as const)(
    '%s, the text question answered %s: the close goes on, and no question says the typing could not be stored',
    async (_, when, rendering, renders, next) => {
      const { app, close, chosen } = await closeUnderQuestion(rendering);
      const answerFirst = async () => {
        await app.user.click(within(screen.getAllByRole('dialog')[0]).getByRole('button', { name: '保留我的' }));
        expect(await chosen).toBe<TextChoice>('mine');
      };
      if (when === 'before the close asks') await answerFirst();
      const answer = close.confirm([...renders]);
      if (when !== 'before the close asks') {
        await waitFor(() => expect(texts()[1]).toMatch(UNSTORED));
        await answerFirst();
      }
      if (next) {
        await waitFor(() => expect(texts()).toEqual([expect.stringContaining(next)]));
        await app.user.click(screen.getByRole('button', { name: '停止导出并退出' }));
      }
      expect(await answer).toBe(true);
      expect(texts()).toEqual([]);
    },
  );
});

describe('an export an earlier run left unfinished', () => {
  it.each([
    ['夜行列车', '打开剪辑中心', '#/p/p1/editor'],
    [null, '确认', '#/'],
  ])('is told at the start (project %s); %s', async (title, button, hash) => {
    window.location.hash = '#/';
    const unfinished = [{ project_id: 'p1', run_id: 'r1', dest_path: '/videos/夜行列车.mp4', started_at: 1, project_title: title }];
    const app = renderApp({ element: <div />, answers: { edit_unfinished_renders: unfinished } });
    const telling = tellUnfinishedRenders();
    await screen.findByText(/「夜行列车.mp4」仍在导出，未能生成/);
    await app.user.click(screen.getByRole('button', { name: button }));
    await telling;
    await waitFor(() => expect(window.location.hash).toBe(hash));
    expect(app.argsOf('edit_unfinished_renders')).toHaveLength(1);
  });
});
