import { screen, waitFor, within } from '@testing-library/react';
import { beforeAll, describe, expect, it, vi } from 'vitest';
import { SETTLE_MS } from '../src/ui';
import type { TaskDTO } from '../src/bridge/api/task';
import { queryKeys } from '../src/bridge/queryKeys';
import { fail, renderApp } from './support/renderApp';
import { preloadPages } from './support/preloadPages';
import { settled } from './support/settled';
import { makeTask } from './support/taskFixtures';

beforeAll(() => preloadPages('/p/p1/tasks', '/p/p1'));

const base = {
  project_get: { id: 'p1', title: 'Night Train', style_prompt: '' },
  auth_status: { logged_in: true, email: 'a@b', nickname: 'a', credits: 0 },
  task_stats: { active: 2, today_succeeded: 5, failed: 1, total: 21 },
};

const rows = () => within(screen.getAllByRole('list').at(-1)!).getAllByRole('listitem');
const toastTexts = () => screen.queryAllByRole('status').map((toast) => toast.textContent);

describe('tasks page', () => {
  it('shows the counters and a page of rows, and pages through the count', async () => {
    const page1 = [
      makeTask(1, { status: 'polling', created_at: new Date().setHours(13, 4, 5) }),
      makeTask(2, { status: 'queued', kind: 'image', target_type: 'asset' }),
      makeTask(3, { status: 'failed', error_code: 'E_SERVER', error_msg: 'no video url' }),
      // A state this page does not know (a newer native side) still shows as a row.
      makeTask(4, { status: 'paused' as TaskDTO['status'], kind: 'llm' }),
    ];
    const app = renderApp({
      route: '/p/p1/tasks',
      answers: {
        ...base,
        task_count: 21,
        task_list: ({ offset }: { offset: number }) => (offset === 0 ? page1 : [makeTask(9, { status: 'canceled' })]),
      },
    });
    await screen.findByText('生成中');
    const counters = ['2进行中', '5今日成功', '1失败', '21累计任务'];
    for (const text of counters)
      expect(screen.getByText(text.replace(/\D+$/, ''), { selector: 'div' }).parentElement).toHaveTextContent(text);

    const [polling, queued, failed, paused] = rows();
    expect(polling).toHaveTextContent('生成中视频生成shot:00000001');
    expect(within(polling).queryByRole('button')).toBeNull();
    expect(polling.querySelector('.vm-pulse')).not.toBeNull();
    expect(queued).toHaveTextContent('排队中图片生成asset:00000002');
    expect(within(queued).getByRole('button')).toHaveTextContent('取消');
    expect(queued.querySelector('.vm-pulse')).not.toBeNull();
    const error = within(failed).getByText('E_SERVER: no video url');
    expect(error).toHaveClass('text-err', 'truncate');
    expect(error).toHaveAttribute('title', 'E_SERVER: no video url');
    await app.user.click(error);
    expect(error).not.toHaveClass('truncate');
    expect(within(failed).getByRole('button', { name: '重试 ↻' })).toBeInTheDocument();
    expect(failed.querySelector('.vm-pulse')).toBeNull();
    expect(paused).toHaveTextContent('paused文本生成');
    expect(within(paused).queryByRole('button')).toBeNull();
    // Today's time of day in the page's own locale without the date; another day's with it.
    expect(polling.querySelector('time')?.textContent).toMatch(/^(13|0?1).04.05( PM)?$/);
    expect(failed.querySelector('time')?.textContent).toMatch(/^(1.0?2.(20)?26|(20)?26.0?1.0?2).+(13|0?1).04.05( PM)?$/);

    expect(screen.getByText('1 / 2 页')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: /上一页/ })).toBeDisabled();
    await app.user.click(screen.getByRole('button', { name: /下一页/ }));
    await waitFor(() => expect(rows()).toHaveLength(1));
    expect(screen.getByText('2 / 2 页')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: /下一页/ })).toBeDisabled();
    // Only the shown page is read, first page 1, then page 2 (a 5 s re-read may repeat one on a slow machine).
    const reads = app.argsOf('task_list') as { limit: number; offset: number }[];
    expect(reads.every((read) => read.limit === 20)).toBe(true);
    expect([...new Set(reads.map((read) => read.offset))]).toEqual([0, 20]);

    // Tasks went away under the second page: the next read of the count moves back to the first.
    app.answer('task_count', 20);
    await waitFor(() => expect(rows()).toHaveLength(4));
    expect(screen.queryByText(/\/ \d 页/)).toBeNull();
    expect(app.argsOf('task_list').at(-1)).toEqual({ limit: 20, offset: 0 });
  });

  it('reads the counters again whenever the list goes stale, as a new task made on another screen makes it', async () => {
    const app = renderApp({ route: '/p/p1/tasks', answers: { ...base, task_count: 0, task_list: [] } });
    await screen.findByText('暂无任务');
    const before = app.argsOf('task_stats').length;
    app.answer('task_stats', { ...base.task_stats, active: 3 });
    await app.client.invalidateQueries({ queryKey: queryKeys.tasks() });
    await waitFor(() => expect(app.argsOf('task_stats').length).toBeGreaterThan(before));
    expect(screen.getByText('3', { selector: 'div' }).parentElement).toHaveTextContent('3进行中');
  });

  it('cancels with the row button disabled meanwhile, then reads the list and the counters again', async () => {
    let finish: (value: unknown) => void = () => undefined;
    const app = renderApp({
      route: '/p/p1/tasks',
      answers: {
        ...base,
        task_count: 2,
        task_list: [makeTask(1, { status: 'queued' }), makeTask(2, { status: 'canceled' })],
        task_cancel: () => new Promise((resolve) => (finish = resolve)),
        task_retry: fail('E_TASK_STATE', 'task not retryable'),
      },
    });
    const cancel = await screen.findByRole('button', { name: '取消' });
    const reads = () => ['task_list', 'task_stats', 'task_count'].map((c) => app.argsOf(c).length);
    const before = reads();
    await app.user.click(cancel);
    expect(cancel).toBeDisabled();
    expect(app.argsOf('task_cancel')).toEqual([{ id: 't1' }]);
    app.answer('task_list', [makeTask(1, { status: 'canceled' }), makeTask(2, { status: 'canceled' })]);
    finish(null);
    await waitFor(() => expect(screen.getAllByRole('button', { name: '重试 ↻' })).toHaveLength(2));
    await waitFor(() => expect(reads().every((n, i) => n > before[i])).toBe(true));

    await app.user.click(screen.getAllByRole('button', { name: '重试 ↻' })[1]);
    await waitFor(() => expect(toastTexts()).toEqual(['任务当前状态不允许此操作']));
    expect(app.argsOf('task_retry')).toEqual([{ id: 't2' }]);
    expect(screen.getAllByRole('button', { name: '重试 ↻' })[1]).toBeEnabled();
  });

  it('a second press on 取消 that turned into 重试 under it retries nothing, even handled late; a press once it has settled does', async () => {
    const app = renderApp({
      route: '/p/p1/tasks',
      answers: { ...base, task_count: 1, task_list: [makeTask(1, { status: 'queued' })], task_cancel: null, task_retry: null },
    });
    const button = await screen.findByRole('button', { name: '取消' });
    app.answer('task_list', [makeTask(1, { status: 'canceled' })]);
    await app.user.click(button);
    await waitFor(() => expect(button).toHaveTextContent('重试 ↻'));
    expect(button).toHaveAttribute('aria-disabled', 'true');
    await app.user.click(button);
    // Pressed during the settle, handled only once it is over, as on a busy page: still refused.
    const pressedLate = new MouseEvent('click', { bubbles: true, cancelable: true });
    await settled(button);
    button.dispatchEvent(pressedLate);
    expect(app.argsOf('task_cancel')).toEqual([{ id: 't1' }]);
    expect(app.argsOf('task_retry')).toEqual([]);
    await app.user.click(button);
    expect(app.argsOf('task_retry')).toEqual([{ id: 't1' }]);
  });

  it('reads the counters, the count and the page again together every 5 s while shown, and says when there are none', async () => {
    const app = renderApp({ route: '/p/p1/tasks', answers: { ...base, task_stats: fail('E_DB'), task_count: 0, task_list: [] } });
    expect(await screen.findByText('暂无任务')).toBeInTheDocument();
    expect(screen.getAllByText('0', { selector: 'div' })).toHaveLength(4);
    await waitFor(() => expect(app.argsOf('task_count').length).toBeGreaterThanOrEqual(2));
    expect(app.argsOf('task_list').length).toBeGreaterThanOrEqual(2);
    await waitFor(() => expect(app.argsOf('task_stats').length).toBeGreaterThanOrEqual(2));
    expect(screen.queryByText(/页/)).toBeNull();
    expect(toastTexts()).toEqual([]);
  });

  describe('a press aimed at one row never reaches another when a task comes', () => {
    const queued = [3, 2, 1].map((n) => makeTask(n, { status: 'queued' }));
    const arrived = [makeTask(4, { status: 'queued' }), ...queued];
    const targets = () => rows().map((row) => row.textContent?.match(/shot:0+(\d)/)?.[1]);
    const cancelOf = (n: number) => within(rows().find((row) => row.textContent?.includes(`shot:0000000${n}`))!).getByRole('button');

    /** Renders three queued tasks; `arrive()` adds a fourth, newest, as a task event makes the page read it. */
    async function threeQueued() {
      const app = renderApp({ route: '/p/p1/tasks', answers: { ...base, task_count: 3, task_list: queued, task_cancel: null } });
      await waitFor(() => expect(targets()).toEqual(['3', '2', '1']));
      const arrive = async () => {
        const reads = app.argsOf('task_list').length;
        app.answer('task_list', arrived);
        app.answer('task_count', 4);
        await app.emit('task_updated', { status: 'queued', target_type: 'shot' });
        await waitFor(() => expect(app.argsOf('task_list').length).toBeGreaterThan(reads));
      };
      return { app, arrive };
    }

    type App = ReturnType<typeof renderApp>;
    // how the director aims at task 2's 取消, and presses it
    it.each([
      ['the pointer rests on the row', (app: App) => app.user.hover(cancelOf(2)), (app: App) => app.user.click(cancelOf(2))],
      [
        'the keyboard is on the row',
        async (app: App) => {
          while (document.activeElement !== cancelOf(2)) await app.user.tab();
        },
        (app: App) => app.user.keyboard('{Enter}'),
      ],
    ])('%s: the rows keep their places, the task that came waits, counted, and the press cancels the aimed task', async (_, aim, press) => {
      const { app, arrive } = await threeQueued();
      await aim(app);
      await arrive();
      await screen.findByRole('button', { name: /1 个新任务/ });
      expect(targets()).toEqual(['3', '2', '1']);
      // The held rows are read again below the one that came.
      expect(app.argsOf('task_list').at(-1)).toEqual({ limit: 21, offset: 0 });
      await press(app);
      expect(app.argsOf('task_cancel')).toEqual([{ id: 't2' }]);
    });

    it('shows what came once the pointer leaves, or at once when the director asks', async () => {
      const { app, arrive } = await threeQueued();
      await app.user.hover(cancelOf(2));
      await arrive();
      await app.user.unhover(cancelOf(2));
      await waitFor(() => expect(targets()).toEqual(['4', '3', '2', '1']));
      expect(screen.queryByRole('button', { name: /新任务/ })).toBeNull();

      app.answer('task_list', [makeTask(5, { status: 'queued' }), ...arrived]);
      await app.user.hover(cancelOf(2));
      await app.emit('task_updated', { status: 'queued', target_type: 'shot' });
      await app.user.click(await screen.findByRole('button', { name: /1 个新任务/ }));
      await waitFor(() => expect(targets()).toEqual(['5', '4', '3', '2', '1']));
      expect(screen.queryByRole('button', { name: /新任务/ })).toBeNull();
    });

    it('a press on a row that moved a moment ago is not taken; one once the rows have settled is', async () => {
      const { app, arrive } = await threeQueued();
      const aimed = cancelOf(2);
      // The clock that stamps presses stands still unless moved here: a busy machine's pauses
      // between the steps below do not count.
      vi.useFakeTimers({ toFake: ['Date'] });
      try {
        await arrive();
        await waitFor(() => expect(targets()).toEqual(['4', '3', '2', '1']));
        // Where the pointer aimed at task 2 now is task 3.
        vi.advanceTimersByTime(SETTLE_MS - 1);
        await app.user.click(rows()[1].querySelector('button')!);
        expect(app.argsOf('task_cancel')).toEqual([]);
        expect(toastTexts()).toEqual([]);
        vi.advanceTimersByTime(1);
        await app.user.click(aimed);
        expect(app.argsOf('task_cancel')).toEqual([{ id: 't2' }]);
      } finally {
        vi.useRealTimers();
      }
    });
  });
});
