import { act, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { SIGN_IN_REREAD_MS } from '../src/bridge/hooks/auth';
import { invokeCommand } from '../src/bridge/invoke';
import { translate } from '../src/i18n/translate';
import { HomeHeader } from '../src/screens/home/HomeHeader';
import { fail, renderApp } from './support/renderApp';
import { preloadPages } from './support/preloadPages';

beforeAll(() => preloadPages('/settings', '/'));

afterEach(() => vi.useRealTimers());

const SERVICE = 'http://127.0.0.1:52380/api';
const ann = { service: SERVICE, account_id: 'u-ann', account_email: 'ann@velmora.test' };
const bea = { service: SERVICE, account_id: 'u-bea', account_email: 'bea@velmora.test' };
const known = { logged_in: true, email: 'ann@velmora.test', nickname: '导演a', plan: null, credits: 99600, sign_in: ann };
const signedOut = { logged_in: false, email: null, nickname: null, plan: null, credits: 0, sign_in: null };
/** The native side's answer while the service has passing trouble: signed in as `signIn`, details unknown. */
const detailsUnknownOf = (signIn: typeof ann) => ({
  logged_in: true,
  email: null,
  nickname: null,
  plan: null,
  credits: 0,
  sign_in: signIn,
});
const detailsUnknown = detailsUnknownOf(ann);

const today = new Date().toISOString().slice(0, 10);
const usage = (credits: number) => ({ total_calls: 3, total_credits: credits, items: [{ day: today, credits }] });

/** The innermost element that reads the whole line, whatever elements its parts are in. */
const wholeText = (line: string) => (_: string, node: Element | null) =>
  node?.textContent === line && ![...node.children].some((child) => child.textContent === line);

/** The account chip of the projects home: its name and balance as read (not the avatar's letter). */
function chip(): string {
  const shown = document.querySelector('[data-account-chip]')!;
  return [...shown.children].map((part) => (part.getAttribute('aria-hidden') ? '' : part.textContent)).join('');
}

/** Lets the steady re-read come round: the page's timers run on a clock the test moves. */
async function rereadComesRound(): Promise<void> {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(SIGN_IN_REREAD_MS);
  });
}

// The native side ends a sign-in without the page's asking (a renewal refused, another service's
// address set by a script or an agent) and sends no event for it: the page hears of it from the
// answers it gets, and reads the sign-in again at a steady pace while it is shown.
describe('the account chip when the sign-in ends without the page asking', () => {
  const ways: [string, (app: ReturnType<typeof renderApp>) => Promise<void>][] = [
    [
      'a command refused as signed out',
      () =>
        invokeCommand('ai_models').then(
          () => undefined,
          () => undefined,
        ),
    ],
    [
      'a command refused as expired',
      async (app) => {
        app.answer('ai_models', fail('E_AUTH_EXPIRED'));
        await invokeCommand('ai_models').catch(() => undefined);
      },
    ],
    ['the service address set', () => invokeCommand('settings_set', { key: 'server_base_url', value: 'http://127.0.0.1:9' })],
    ['the steady re-read', rereadComesRound],
  ];

  it.each(ways.flatMap(([how, end]) => (['zh-CN', 'en-US'] as const).map((lang) => [how, lang, end] as const)))(
    'shows signed out after %s (%s)',
    async (_how, lang, end) => {
      vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval'], shouldAdvanceTime: true });
      const app = renderApp({
        element: <HomeHeader onSettings={() => undefined} onImport={() => undefined} importing={false} />,
        lang,
        answers: { auth_status: known, ai_models: fail('E_NOT_LOGGED_IN'), settings_set: null },
      });
      await waitFor(() => expect(chip()).toBe('导演a99600'));
      app.answer('auth_status', signedOut);
      await end(app);
      await waitFor(() => expect(chip()).toBe(translate(lang, 'nav.signedOut')));
    },
  );

  it('is not read again by a free command that answered', async () => {
    const app = renderApp({
      element: <HomeHeader onSettings={() => undefined} onImport={() => undefined} importing={false} />,
      answers: { auth_status: known, settings_set: null, voice_list: { cloned: [], presets: [] } },
    });
    await waitFor(() => expect(chip()).toBe('导演a99600'));
    const reads = app.argsOf('auth_status').length;
    await invokeCommand('voice_list');
    await invokeCommand('settings_set', { key: 'resolution', value: '720p' });
    await new Promise((resolve) => setTimeout(resolve, 100));
    expect(app.argsOf('auth_status')).toHaveLength(reads);
  });
});

describe('the account panel', () => {
  it('shows signed out once a command is refused as signed out, without leaving the screen', async () => {
    const app = renderApp({
      route: '/settings',
      answers: {
        auth_status: known,
        ai_usage_summary: usage(400),
        orders_list: { items: [] },
        settings_get: {},
        ai_models: fail('E_NOT_LOGGED_IN'),
      },
    });
    expect(await screen.findByText(wholeText('当前账号：ann@velmora.test'))).toBeInTheDocument();
    app.answer('auth_status', signedOut);
    await invokeCommand('ai_models').catch(() => undefined);
    expect(await screen.findByText(translate('zh-CN', 'settings.notLoggedIn'))).toBeInTheDocument();
  });

  // While the renewal waits for the service (503, 429, out of reach) the sign-in stands but the
  // service gives no details: the account shows as last known, and afresh once the service answers.
  it.each(['zh-CN', 'en-US'] as const)('shows the account as last known while the service has passing trouble (%s)', async (lang) => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval'], shouldAdvanceTime: true });
    const t = (key: string) => translate(lang, key);
    const app = renderApp({
      route: '/settings',
      lang,
      answers: { auth_status: known, ai_usage_summary: usage(400), orders_list: { items: [] }, settings_get: {} },
    });
    const credits = () => document.querySelector('[data-credits]')?.textContent;
    const total = () => document.querySelector('[data-usage-total]')?.textContent;
    const email = `${t('settings.loggedInAs')}${t('settings.colon')}ann@velmora.test`;
    expect(await screen.findByText(wholeText(email))).toBeInTheDocument();
    await waitFor(() => expect(total()).toContain('400'));

    app.answer('auth_status', detailsUnknown);
    app.answer('ai_usage_summary', fail('E_NETWORK'));
    const reads = app.argsOf('auth_status').length;
    await rereadComesRound();
    await waitFor(() => expect(app.argsOf('auth_status').length).toBeGreaterThan(reads));
    // A tab switch reads the usage again, and fails.
    await app.user.click(screen.getByRole('tab', { name: t('settings.tabOther') }));
    await app.user.click(screen.getByRole('tab', { name: t('settings.tabAccount') }));
    await waitFor(() => expect(app.argsOf('ai_usage_summary').length).toBeGreaterThan(1));
    expect(screen.getByText(wholeText(email))).toBeInTheDocument();
    expect(credits()).toContain('99600');
    expect(total()).toContain('400');
    expect(total()).not.toContain(t('tasks.costEmpty'));

    app.answer('auth_status', { ...known, credits: 99000 });
    app.answer('ai_usage_summary', usage(1000));
    await rereadComesRound();
    await waitFor(() => expect(credits()).toContain('99000'));
    await waitFor(() => expect(total()).toContain('1000'));
  });
});

// A sign-out and a sign-in made elsewhere (another tab, a command) while the page showed Ann, then
// passing trouble at the service: what the page knew is Ann's, and it is not shown for Bea.
describe('the account as last known, after another sign-in made elsewhere', () => {
  const views = [
    {
      view: 'the chip',
      render: (lang: 'zh-CN' | 'en-US', answers: Record<string, unknown>) =>
        renderApp({ element: <HomeHeader onSettings={() => undefined} onImport={() => undefined} importing={false} />, lang, answers }),
      shown: () => chip(),
    },
    {
      view: 'the panel',
      render: (lang: 'zh-CN' | 'en-US', answers: Record<string, unknown>) => renderApp({ route: '/settings', lang, answers }),
      shown: () => document.body.textContent ?? '',
    },
  ];

  it.each(views.flatMap((v) => (['zh-CN', 'en-US'] as const).map((lang) => [v.view, lang, v] as const)))(
    '%s names the account signed in now (%s)',
    async (_view, lang, { render, shown }) => {
      vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval'], shouldAdvanceTime: true });
      const app = render(lang, { auth_status: known, ai_usage_summary: usage(400), orders_list: { items: [] }, settings_get: {} });
      await waitFor(() => expect(shown()).toContain('99600'));
      expect(shown()).toMatch(/导演a|ann@velmora.test/);

      app.answer('auth_status', detailsUnknownOf(bea));
      const reads = app.argsOf('auth_status').length;
      await rereadComesRound();
      await waitFor(() => expect(app.argsOf('auth_status').length).toBeGreaterThan(reads));
      await waitFor(() => expect(shown()).toContain('bea'));
      expect(shown()).not.toMatch(/导演a|ann@velmora.test|99600/);
    },
  );
});
