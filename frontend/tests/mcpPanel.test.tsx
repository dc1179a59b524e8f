import { screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { collectToasts } from './support/collectToasts';
import { fail, renderApp } from './support/renderApp';
import { preloadPages } from './support/preloadPages';
import { settled } from './support/settled';

beforeAll(() => preloadPages('/settings'));

const stopped = { running: false, host: '127.0.0.1', needs: null, port: 52333, url: 'http://127.0.0.1:52333' };
const running = { ...stopped, running: true };
const base = { auth_status: { logged_in: true, email: 'a@b', nickname: 'a', credits: 0 }, orders_list: { items: [] } };

function stubClipboard(writeText: (text: string) => Promise<void>) {
  const spy = vi.fn(writeText);
  Object.defineProperty(navigator, 'clipboard', { value: { writeText: spy }, configurable: true });
  return spy;
}

async function openPanel(app: ReturnType<typeof renderApp>, tab = '其他设置') {
  await app.user.click(await screen.findByRole('tab', { name: tab }));
  return screen.findByText((_, node) => node?.hasAttribute('data-mcp') ?? false);
}

afterEach(() => Reflect.deleteProperty(navigator, 'clipboard'));

describe('MCP panel', () => {
  it('starts the server without a port, then shows its url and the snippets, copying only what the clipboard took', async () => {
    const toasts = collectToasts();
    let started: (value: unknown) => void = () => undefined;
    const app = renderApp({
      route: '/settings',
      answers: { ...base, mcp_status: stopped, mcp_start: () => new Promise((resolve) => (started = resolve)) },
    });
    const header = await openPanel(app);
    expect(header).toHaveTextContent('MCP 服务已停止');
    expect(screen.queryByText('复制命令')).toBeNull();
    await app.user.click(screen.getByRole('button', { name: '启动' }));
    expect(screen.getByRole('button', { name: '…' })).toBeDisabled();
    expect(app.argsOf('mcp_start')).toEqual([{}]);
    app.answer('mcp_status', running);
    started(running);
    await waitFor(() => expect(header).toHaveTextContent('MCP 服务运行中'));
    expect(document.querySelector('[data-mcp-url]')).toHaveTextContent('http://127.0.0.1:52333');
    const boxes = [...document.querySelectorAll('pre')].map((pre) => pre.textContent);
    expect(boxes[0]).toBe('claude mcp add --transport http velmora http://127.0.0.1:52333');
    expect(JSON.parse(boxes[1]!)).toEqual({ mcpServers: { velmora: { type: 'http', url: 'http://127.0.0.1:52333' } } });

    const clipboard = stubClipboard(() => Promise.resolve());
    await app.user.click(screen.getByRole('button', { name: '复制命令' }));
    expect(clipboard).toHaveBeenCalledWith(boxes[0]);
    stubClipboard(() => Promise.reject(new DOMException('denied', 'NotAllowedError')));
    await app.user.click(screen.getByRole('button', { name: '复制配置' }));
    await waitFor(() => expect(toasts.texts).toEqual(['success:已复制', 'error:复制失败']));

    app.answer('mcp_stop', stopped);
    // 停止 took 启动's place with the focus on it: a deliberate press comes once it has settled.
    await app.user.click(await settled(screen.getByRole('button', { name: '停止' })));
    app.answer('mcp_status', stopped);
    expect(app.argsOf('mcp_stop')).toEqual([{}]);
    toasts.unsubscribe();
  });

  it.each([
    ['zh-CN', '其他设置', '启动', 'MCP 服务已停止', 'MCP 服务操作失败: 请先登录后再开启 MCP 服务'],
    ['en-US', 'More', 'Start', 'MCP ServerStopped', 'MCP service operation failed: 请先登录后再开启 MCP 服务'],
  ] as const)(
    'in %s, a refused start shows its code in the language with the native detail beside it, and stays stopped',
    async (lang, tab, start, header, toast) => {
      const detail = '请先登录后再开启 MCP 服务';
      const toasts = collectToasts();
      const app = renderApp({ route: '/settings', lang, answers: { ...base, mcp_status: stopped, mcp_start: fail('E_MCP', detail) } });
      const panel = await openPanel(app, tab);
      await app.user.click(screen.getByRole('button', { name: start }));
      await waitFor(() => expect(toasts.texts).toEqual([`error:${toast}`]));
      expect(panel).toHaveTextContent(header);
      expect(within(panel.parentElement!).getByRole('button', { name: start })).toBeEnabled();
      toasts.unsubscribe();
    },
  );

  it.each([
    ['zh-CN', '其他设置', 'sign_in', '需重新登录', '在星澜重新登录后，服务会自动接着使用新的登录', '运行中'],
    ['zh-CN', '其他设置', 'restart', '需重启', '请点“停止”，再点“启动”', '运行中'],
    ['en-US', 'More', 'sign_in', 'Sign in again', 'Sign in to Velmora again and the server goes on', 'Running'],
    ['en-US', 'More', 'restart', 'Restart needed', 'Press Stop, then Start', 'Running'],
  ] as const)(
    'in %s (tab %s), a running server that needs %s shows %s in place of running, until it has what it needs',
    async (lang, tab, needs, pill, hint, runningText) => {
      const app = renderApp({ route: '/settings', lang, answers: { ...base, mcp_status: { ...running, needs } } });
      const panel = await openPanel(app, tab);
      await waitFor(() => expect(panel).toHaveTextContent(pill));
      expect(panel).not.toHaveTextContent(runningText);
      expect(document.querySelector('[data-mcp-hint]')).toHaveTextContent(hint);
      expect(document.querySelector('[data-mcp-url]')).toHaveTextContent('http://127.0.0.1:52333');

      app.answer('mcp_status', running);
      await waitFor(() => expect(panel).toHaveTextContent(runningText));
      expect(document.querySelector('[data-mcp-hint]')).toBeNull();
    },
  );

  it('follows a server that ends by itself, keeping the last status through a failed read', async () => {
    const app = renderApp({ route: '/settings', answers: { ...base, mcp_status: running } });
    const panel = await openPanel(app);
    await waitFor(() => expect(panel).toHaveTextContent('运行中'));
    const reads = app.argsOf('mcp_status').length;
    app.answer('mcp_status', fail('E_INTERNAL'));
    await waitFor(() => expect(app.argsOf('mcp_status').length).toBeGreaterThan(reads));
    expect(panel).toHaveTextContent('运行中');
    app.answer('mcp_status', stopped);
    await waitFor(() => expect(panel).toHaveTextContent('已停止'));
    expect(screen.queryByText('复制命令')).toBeNull();
  });
});
