import { screen, waitFor } from '@testing-library/react';
import { beforeAll, describe, expect, it } from 'vitest';
import { sessionStore } from '../src/stores/session';
import { fail, renderApp } from './support/renderApp';
import { preloadPages } from './support/preloadPages';

beforeAll(() => preloadPages('/login', '/', '/p/p1/tasks'));

const toastTexts = () => screen.queryAllByRole('status').map((toast) => toast.textContent);

async function fillSignIn(app: ReturnType<typeof renderApp>, email: string, password: string) {
  await app.user.type(await screen.findByPlaceholderText('邮箱'), email);
  await app.user.type(screen.getByPlaceholderText('密码'), password);
  await app.user.click(screen.getByRole('button', { name: '登 录' }));
}

describe('sign-in screen', () => {
  it('signs in with the typed address, keeps its button disabled meanwhile, and opens the projects home', async () => {
    let finish: (userId: string) => void = () => undefined;
    const app = renderApp({
      route: '/login',
      signedInAs: null,
      answers: { auth_login: () => new Promise((resolve) => (finish = resolve)) },
    });
    await fillSignIn(app, 'neo@matrix.io', 'red-pill-42');
    expect(app.argsOf('auth_login')).toEqual([{ email: 'neo@matrix.io', password: 'red-pill-42' }]);
    expect(screen.getByRole('button', { name: '登 录' })).toBeDisabled();
    finish('user-1');
    // The toast lives a few seconds; the home page's chunk may take longer to load on a busy machine.
    await waitFor(() => expect(toastTexts()).toEqual(['登录成功']));
    await screen.findByRole('heading', { name: '我的剧组' });
    expect(sessionStore.getState().user).toEqual({ name: 'neo' });
  });

  it.each([
    ['a refused password', fail('E_AUTH', 'bad password'), '登录失败，请检查邮箱和密码'],
    ['a code with its own text', fail('E_DEVICE_LIMIT'), '设备数已达上限（3 台）'],
  ])('shows the translated failure for %s and stays usable', async (_name, failure, text) => {
    const app = renderApp({ route: '/login', signedInAs: null, answers: { auth_login: failure } });
    await fillSignIn(app, 'neo@matrix.io', 'red-pill-42');
    await waitFor(() => expect(toastTexts()).toEqual([text]));
    expect(screen.getByRole('button', { name: '登 录' })).toBeEnabled();
    expect(window.location.hash).toBe('#/login');
    expect(sessionStore.getState().user).toBeNull();
  });
});

describe('task events in an open project', () => {
  it('tell the user when a generation ends, in the current language', async () => {
    const app = renderApp({
      route: '/p/p1/tasks',
      lang: 'en-US',
      answers: { project_get: { id: 'p1', title: 'Night Train' } },
    });
    await screen.findByRole('button', { name: '‹ Night Train' });
    await app.emit('task_updated', { id: 't1', status: 'failed', target_type: 'shot', target_id: 's1', error_code: 'E_CONTENT_BLOCKED' });
    expect(toastTexts()).toEqual(['Generation failed: E_CONTENT_BLOCKED']);
  });
});
