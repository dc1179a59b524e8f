import { screen, waitFor, within } from '@testing-library/react';
import { beforeAll, describe, expect, it } from 'vitest';
import { makeAsset, projectAnswers, toastTexts } from './support/assetFixtures';
import { fail, renderApp } from './support/renderApp';
import { preloadPages } from './support/preloadPages';
import { settled } from './support/settled';

beforeAll(() => preloadPages('/p/p1', '/p/p1/shots'));

const tile = (key: string) => document.querySelector(`[data-count=${key}]`) as HTMLElement;

describe('workbench', () => {
  it('shows the project and its counts, voices counted nowhere, the task count pulsing while work runs', async () => {
    renderApp({
      route: '/p/p1',
      answers: {
        ...projectAnswers,
        task_stats: { active: 3, today_succeeded: 0, failed: 0, total: 3 },
        asset_list: [
          makeAsset({ id: 'a', kind: 'character' }),
          makeAsset({ id: 'b', kind: 'character' }),
          makeAsset({ id: 'c', kind: 'prop' }),
          makeAsset({ id: 'd', kind: 'voice' }),
        ],
        episode_list: [{ shot_count: 4 }, { shot_count: 0 }, { shot_count: 7 }, {}],
      },
    });
    await screen.findByRole('heading', { name: '夜行列车' });
    expect(screen.getByText('悬疑')).toBeInTheDocument();
    await waitFor(() => expect(within(tile('shots')).getByText('11')).toBeInTheDocument());
    const counts = ['character', 'scene', 'prop', 'episodes', 'tasks'].map((key) => tile(key).firstElementChild?.textContent);
    expect(counts).toEqual(['2', '0', '1', '4', '3']);
    expect(tile('tasks').querySelector('[data-pulse]')).not.toBeNull();
  });

  it('creates an episode from the project id alone and opens it on the shot board', async () => {
    const app = renderApp({
      route: '/p/p1',
      answers: {
        ...projectAnswers,
        asset_list: [],
        episode_list: [],
        episode_create: { id: 'e9', project_id: 'p1', no: 1, shot_count: 0 },
      },
    });
    const create = await screen.findByRole('button', { name: /创建剧集与剧本/ });
    // Nothing runs: the task count is shown still. Read before the click, as the workbench is left.
    await waitFor(() => expect(tile('tasks').firstElementChild?.textContent).toBe('0'));
    expect(tile('tasks').querySelector('[data-pulse]')).toBeNull();
    await app.user.click(create);
    await waitFor(() => expect(window.location.hash).toBe('#/p/p1/shots?ep=e9'));
    expect(app.argsOf('episode_create')).toEqual([{ projectId: 'p1' }]);
  });

  it('stays on the workbench with a message when the episode cannot be created', async () => {
    const app = renderApp({
      route: '/p/p1',
      answers: { ...projectAnswers, asset_list: [], episode_list: [], episode_create: fail('E_DB') },
    });
    await app.user.click(await screen.findByRole('button', { name: /创建剧集与剧本/ }));
    await waitFor(() => expect(toastTexts()).toEqual(['本地数据库错误']));
    expect(window.location.hash).toBe('#/p/p1');
  });

  it('opens the creation wizard of the chosen kind, and counts the new character once the wizard is done', async () => {
    const created = makeAsset({ id: 'new', name: '阿岚' });
    let assets = [makeAsset()];
    const app = renderApp({
      route: '/p/p1',
      answers: {
        ...projectAnswers,
        asset_list: () => assets,
        episode_list: [],
        asset_create: () => ((assets = [...assets, created]), created),
      },
    });
    await waitFor(() => expect(tile('character').firstElementChild?.textContent).toBe('1'));
    await app.user.click(await screen.findByRole('button', { name: /创建角色/ }));
    const wizard = await screen.findByRole('dialog');
    expect(within(wizard).getByRole('heading', { name: '创建角色' })).toBeInTheDocument();
    await app.user.type(within(wizard).getByPlaceholderText('角色名称'), '阿岚');
    for (let step = 0; step < 4; step++) await app.user.click(await settled(within(wizard).getByRole('button', { name: /下一步|^创建$/ })));
    await app.user.click(await within(wizard).findByRole('button', { name: '完成' }));
    await waitFor(() => expect(tile('character').firstElementChild?.textContent).toBe('2'));
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});
