import { screen, waitFor, within } from '@testing-library/react';
import { beforeAll, describe, expect, it } from 'vitest';
import { renderApp } from './support/renderApp';
import { preloadPages } from './support/preloadPages';

beforeAll(() => preloadPages('/p/p1/tasks', '/p/p1/assets', '/p/p1', '/settings', '/'));

const project = {
  id: 'p1',
  title: '夜航西站 · 一个很长很长很长很长很长很长很长很长很长的片名',
  style_prompt: 'cinematic, cold blue light, 35mm film grain',
};

const answers = {
  project_get: project,
  task_stats: { active: 3, today_succeeded: 1, failed: 0, total: 4 },
  task_count: 0,
  task_list: [],
  auth_status: { logged_in: true, email: 'neo@matrix.io', nickname: null, credits: 42 },
};

const sidebarLinks = () => within(screen.getByRole('navigation')).getAllByRole('link');

describe('project layout', () => {
  it('lists the six sections, highlights only the current one and counts the running tasks', async () => {
    const app = renderApp({ route: '/p/p1/tasks', answers, signedInAs: 'neo' });
    await screen.findByRole('button', { name: `‹ ${project.title}` });
    expect(sidebarLinks().map((link) => [link.textContent, link.getAttribute('href'), link.classList.contains('active')])).toEqual([
      ['01工作台', '#/p/p1', false],
      ['02公共素材库', '#/p/p1/assets', false],
      ['03剧集与剧本', '#/p/p1/episodes', false],
      ['04分镜工作台', '#/p/p1/shots', false],
      ['05剪辑中心', '#/p/p1/editor', false],
      ['06任务中心3', '#/p/p1/tasks', true],
    ]);
    expect(within(sidebarLinks()[5]).getByText('3')).toHaveClass('vm-pulse');
    expect(screen.getByText('STYLE BIBLE')).toBeInTheDocument();
    expect(screen.getByText(project.style_prompt)).toBeInTheDocument();
    // No nickname: the name stored at sign-in stands in.
    const account = screen.getByRole('button', { name: /neo/ });
    expect(account).toHaveAttribute('title', '个人中心');
    expect(within(account).getByText('N')).toBeInTheDocument();
    expect(within(account).getByText('42')).toBeInTheDocument();

    // The tasks end: the next event reads the statistics again and the count goes.
    app.answer('task_stats', { active: 0, today_succeeded: 4, failed: 0, total: 4 });
    await app.emit('task_updated', { id: 't1', status: 'succeeded', target_type: 'shot', target_id: 's1' });
    await waitFor(() => expect(sidebarLinks()[5].textContent).toBe('06任务中心'));

    await app.user.click(sidebarLinks()[0]);
    await waitFor(() =>
      expect(sidebarLinks().map((link) => link.classList.contains('active'))).toEqual([true, false, false, false, false, false]),
    );
    await app.user.click(account);
    await waitFor(() => expect(window.location.hash).toBe('#/settings'));
  });

  it('shows no style bible for an empty style, and "…" until the project is known', async () => {
    // Every read waits until the test answers, however many a busy machine's retries make.
    let answer: unknown;
    const waiting: ((value: unknown) => void)[] = [];
    const finish = (value: unknown) => {
      answer = value;
      waiting.forEach((resolve) => resolve(value));
    };
    const app = renderApp({
      route: '/p/p1/assets',
      answers: {
        ...answers,
        project_get: () => (answer ? Promise.resolve(answer) : new Promise((resolve) => waiting.push(resolve))),
      },
    });
    const back = await screen.findByRole('button', { name: '‹ …' });
    expect(back).toHaveAttribute('title', '返回项目列表');
    finish({ ...project, title: 'Night Train', style_prompt: '' });
    await screen.findByRole('button', { name: '‹ Night Train' });
    expect(screen.queryByText('STYLE BIBLE')).toBeNull();
    await app.user.click(screen.getByRole('button', { name: '‹ Night Train' }));
    await waitFor(() => expect(window.location.hash).toBe('#/'));
  });
});
