import { screen, waitFor, within } from '@testing-library/react';
import { beforeAll, describe, expect, it } from 'vitest';
import type { AiModels } from '../src/bridge/api/settings';
import { DispatchFailure } from './support/fakeNative';
import { collectToasts } from './support/collectToasts';
import { fail, renderApp } from './support/renderApp';
import { preloadPages } from './support/preloadPages';

beforeAll(() => preloadPages('/settings'));

const signedIn = { logged_in: true, email: 'ann@velmora.test', nickname: 'Ann', credits: 1234 };
const signedOut = { logged_in: false, email: null, nickname: null, credits: 0 };
const models: AiModels = {
  video: [
    { id: 'vid-fast', name: 'Fast', is_default: false, resolutions: ['480p'] },
    { id: 'vid-pro', name: 'Pro', is_default: true, resolutions: ['720p', '4k'], max_ref_images: 4 },
  ],
  image: [{ id: 'img-1', name: 'Painter', is_default: true }],
  llm: [{ id: 'llm-1', name: 'Writer', is_default: true }],
};
const base = {
  auth_status: signedIn,
  settings_get: { logged_in: 'true' },
  ai_models: models,
  ai_usage_summary: { total_calls: 7, total_credits: 420, items: [] },
  orders_list: { items: [] },
  mcp_status: { running: false, host: '127.0.0.1', needs: null, port: 52333, url: 'http://127.0.0.1:52333' },
};

/** The innermost element that reads the whole line, whatever elements its parts are in. */
const wholeText = (line: string) => (_: string, node: Element | null) =>
  node?.textContent === line && ![...node.children].some((child) => child.textContent === line);
const group = (name: string) => screen.getByRole('group', { name });
const chosenIn = (name: string) =>
  within(group(name))
    .getAllByRole('button')
    .filter((button) => button.getAttribute('aria-pressed') === 'true')
    .map((button) => button.textContent);

describe('settings screen', () => {
  it.each([
    ['signed in', base, ['当前账号：ann@velmora.test', '钻石余额：1234', '近 30 天用量：7 次调用 · 420 钻石'], '退出登录'],
    [
      'offline (no details)',
      { ...base, auth_status: { ...signedIn, email: null, credits: 0 }, ai_usage_summary: fail('E_NETWORK') },
      ['当前账号：—', '钻石余额：0'],
      '退出登录',
    ],
    ['signed out', { ...base, auth_status: signedOut }, ['未登录（游客模式），AI 生成需登录'], '去登录'],
  ])('shows the account card %s', async (_, answers, lines, action) => {
    const app = renderApp({ route: '/settings', answers });
    for (const line of lines) expect(await screen.findByText(wholeText(line))).toBeInTheDocument();
    expect(screen.getByText(action)).toBeInTheDocument();
    if (answers.auth_status.logged_in) {
      expect(screen.queryByText('未登录（游客模式），AI 生成需登录')).toBeNull();
    } else {
      expect(app.argsOf('ai_usage_summary')).toEqual([]);
      await app.user.click(screen.getByRole('link', { name: '去登录' }));
      await waitFor(() => expect(window.location.hash).toBe('#/login'));
    }
  });

  it('picks models and a resolution, saving each choice with its own toast and a fresh read', async () => {
    const toasts = collectToasts();
    const app = renderApp({ route: '/settings', answers: { ...base, settings_set: null } });
    await app.user.click(await screen.findByRole('tab', { name: 'AI设置' }));
    // Nothing stored: the default model is the chosen one, and its resolutions are offered.
    await screen.findByRole('group', { name: '视频模型' });
    expect(chosenIn('视频模型')).toEqual(['Pro默认']);
    expect(
      within(group('默认分辨率'))
        .getAllByRole('button')
        .map((b) => b.textContent),
    ).toEqual(['720p', '4K']);
    expect(chosenIn('默认分辨率')).toEqual([]);
    expect(within(group('视频模型')).getByRole('button', { name: /Fast/ })).toHaveAttribute('title', 'vid-fast');

    const reads = app.argsOf('settings_get').length;
    app.answer('settings_get', { model_video: 'vid-fast', resolution: '480p' });
    await app.user.click(within(group('视频模型')).getByRole('button', { name: /Fast/ }));
    await waitFor(() => expect(chosenIn('视频模型')).toEqual(['Fast']));
    expect(app.argsOf('settings_set')).toEqual([
      { key: 'model_video', value: 'vid-fast' },
      { key: 'video_ref_limit', value: '9' },
    ]);
    expect(
      within(group('默认分辨率'))
        .getAllByRole('button')
        .map((b) => b.textContent),
    ).toEqual(['480p']);
    expect(chosenIn('默认分辨率')).toEqual(['480p']);
    await waitFor(() => expect(toasts.texts).toEqual(['success:已保存', 'success:已保存']));
    expect(app.argsOf('settings_get').length).toBeGreaterThan(reads);

    await app.user.click(within(group('视频模型')).getByRole('button', { name: /Pro/ }));
    await app.user.click(within(group('图片模型')).getByRole('button', { name: /Painter/ }));
    await app.user.click(within(group('文案模型')).getByRole('button', { name: /Writer/ }));
    await app.user.click(within(group('默认分辨率')).getByRole('button', { name: '480p' }));
    expect(app.argsOf('settings_set').slice(2)).toEqual([
      { key: 'model_video', value: 'vid-pro' },
      { key: 'video_ref_limit', value: '4' },
      { key: 'model_image', value: 'img-1' },
      { key: 'model_llm', value: 'llm-1' },
      { key: 'resolution', value: '480p' },
    ]);
    toasts.unsubscribe();
  });

  it('signed out, offers the fixed resolutions without pickers; a refused write keeps the stored choice and says why', async () => {
    const toasts = collectToasts();
    const app = renderApp({
      route: '/settings',
      answers: { ...base, auth_status: signedOut, settings_get: { resolution: '720p' }, settings_set: fail('E_DB', 'disk full') },
    });
    await app.user.click(await screen.findByRole('tab', { name: 'AI设置' }));
    await waitFor(() => expect(chosenIn('默认分辨率')).toEqual(['720p']));
    expect(
      within(group('默认分辨率'))
        .getAllByRole('button')
        .map((b) => b.textContent),
    ).toEqual(['480p', '720p', '1080p']);
    expect(screen.queryByRole('group', { name: '视频模型' })).toBeNull();
    expect(app.argsOf('ai_models')).toEqual([]);
    await app.user.click(within(group('默认分辨率')).getByRole('button', { name: '1080p' }));
    await waitFor(() => expect(toasts.texts).toEqual(['error:本地数据库错误']));
    expect(chosenIn('默认分辨率')).toEqual(['720p']);
    toasts.unsubscribe();
  });

  it.each([
    ['an unreachable service', fail('E_NETWORK'), '连接失败：E_NETWORK'],
    ['a failure without a code', new DispatchFailure('bridge closed'), '连接失败：E_CONNECT'],
  ])('rates %s as congested and names the code', async (_, answer, toast) => {
    const toasts = collectToasts();
    let finish: () => void = () => undefined;
    const held = new Promise<void>((resolve) => (finish = resolve));
    const app = renderApp({ route: '/settings', answers: { ...base, settings_test_connection: () => held.then(() => answer) } });
    await app.user.click(await screen.findByRole('tab', { name: 'AI设置' }));
    const test = screen.getByRole('button', { name: '连通性测试' });
    await app.user.click(test);
    expect(test).toBeDisabled();
    expect(document.querySelector('[data-rating]')).toHaveTextContent('…');
    finish();
    await waitFor(() => expect(document.querySelector('[data-rating]')).toHaveTextContent('拥堵'));
    expect(document.querySelector('[data-rating]')).toHaveClass('text-err');
    expect(test).toBeEnabled();
    expect(toasts.texts).toEqual([`error:${toast}`]);
    toasts.unsubscribe();
  });

  it('shows the version on the other tab and switches the language', async () => {
    const app = renderApp({ route: '/settings', answers: base });
    await app.user.click(await screen.findByRole('tab', { name: '其他设置' }));
    expect(await screen.findByText('星澜影坊 · v1.0.5')).toBeInTheDocument();
    await app.user.click(screen.getByRole('button', { name: 'English' }));
    expect(await screen.findByRole('tab', { name: 'More' })).toHaveAttribute('aria-selected', 'true');
    expect(screen.getByText('Version')).toBeInTheDocument();
  });
});
