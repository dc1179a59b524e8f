import { act, screen, waitFor, within } from '@testing-library/react';
import { onlineManager } from '@tanstack/react-query';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { makeAsset, projectAnswers } from './support/assetFixtures';
import { giveElementsWindowSize } from './support/layoutSize';
import { fail, renderApp } from './support/renderApp';
import { preloadPages } from './support/preloadPages';

// The routes' chunks, loaded before the clock of the first test starts.
beforeAll(() => preloadPages('/p/p1/assets', '/p/p1/tasks'));

giveElementsWindowSize();

const lin = makeAsset();
const never = () => new Promise<never>(() => {});

/** The browser says the machine's network went (Wi-Fi lost), as it does to every page. */
function networkGoes() {
  Object.defineProperty(navigator, 'onLine', { configurable: true, get: () => false });
  act(() => void window.dispatchEvent(new Event('offline')));
}

afterEach(() => {
  Object.defineProperty(navigator, 'onLine', { configurable: true, get: () => true });
  act(() => void window.dispatchEvent(new Event('online')));
});

describe('lists shown only once read', () => {
  it.each([
    { list: 'the assets', route: '/p/p1/assets', command: 'asset_list', empty: '还没有素材，点击右上角创建' },
    { list: 'the tasks', route: '/p/p1/tasks', command: 'task_list', empty: '暂无任务' },
  ])('$list still being read show a spinner, never the empty list', async ({ route, command, empty }) => {
    const app = renderApp({ route, answers: { ...projectAnswers, task_count: 0, [command]: never } });
    await waitFor(() => expect(app.argsOf(command)).toHaveLength(1));
    expect(document.querySelector('[data-list-reading]')).not.toBeNull();
    expect(screen.queryByText(empty)).toBeNull();
  });

  it('a list whose read failed says so and reads again on 重试, never the empty list', async () => {
    let answer: unknown = fail('E_DB');
    const app = renderApp({ route: '/p/p1/assets', answers: { ...projectAnswers, asset_list: () => answer } });
    const unread = await screen.findByText(/列表未能读取/);
    expect(screen.queryByText('还没有素材，点击右上角创建')).toBeNull();
    answer = [lin];
    await app.user.click(within(unread).getByRole('button', { name: '重试' }));
    expect(await screen.findByRole('button', { name: /林夏/ })).toBeInTheDocument();
  });
});

describe('the network gone from the browser', () => {
  it('reads and commands still reach the page’s own server', async () => {
    const app = renderApp({
      route: '/p/p1/assets',
      answers: {
        ...projectAnswers,
        asset_list: [lin],
        asset_get: lin,
        asset_delete_check: { ref_count: 0, deletable: true },
        asset_delete: null,
      },
    });
    networkGoes();
    expect(onlineManager.isOnline()).toBe(false);
    await app.user.click(await screen.findByRole('button', { name: /林夏/ }));
    await app.user.click(within(await screen.findByRole('dialog')).getByText('删除', { selector: 'button' }));
    const confirm = await screen.findByText('确定删除素材「林夏」？');
    await app.user.click(within(confirm.closest('[role=dialog]') as HTMLElement).getByRole('button', { name: '确认' }));
    await waitFor(() => expect(app.argsOf('asset_delete')).toEqual([{ id: 'a1' }]));
  });
});
