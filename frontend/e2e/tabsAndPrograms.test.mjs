// Many tabs and two programs in one browser, against real `velmora serve` processes and the
// stand-in in Debian's headless Chromium. A browser keeps at most six connections per address and
// each tab's event stream would hold one for good: eight tabs of one program each get their
// commands answered, the tabs keep one stream between them, another tab takes it up when its tab
// closes, and every tab still hears that the server stopped. Cookies ignore the port: two
// programs on two ports both stay signed in.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { signedInAccount, signInOnPage } from './account.mjs';
import { launchBrowser } from './browser.mjs';
import { journeyPage, showsText, UI_MS } from './journeyPage.mjs';
import { callFigures, oneCallEach, timedCalls } from './pageCalls.mjs';
import { startServices } from './processes.mjs';
import { makeProject } from './production.mjs';

// A command of a tab that is not answered within this long counts as not answered: a tab whose
// call waits for a connection the other tabs' streams hold would wait for good. How long the
// calls take bench/page-calls.mjs measures.
const ANSWER_MS = UI_MS;
const TABS = 8;

let services;
let account;

before(async () => {
  services = await startServices();
  account = await signedInAccount(services.invoke, services.cloud);
  await makeProject(services.invoke, { title: '夜行列车' });
});

after(async () => {
  await services?.stop();
});

/** The event streams of `origin` open now, by the tab that opened them. */
function openStreams(context, origin) {
  const open = new Map();
  const isStream = (request) => request.url().startsWith(`${origin}/events?`);
  const change = (request, by) => {
    if (!isStream(request)) return;
    const page = request.frame().page();
    open.set(page, (open.get(page) ?? 0) + by);
  };
  context.on('request', (request) => change(request, 1));
  context.on('requestfinished', (request) => change(request, -1));
  context.on('requestfailed', (request) => change(request, -1));
  const live = () => [...open].filter(([page, count]) => !page.isClosed() && count > 0);
  return { count: () => live().reduce((sum, [, count]) => sum + count, 0), holders: () => live().map(([page]) => page) };
}

describe('tabs and programs in one browser', () => {
  it(`answers a command in each of ${TABS} tabs, which keep one event stream between them`, async (t) => {
    const browser = await launchBrowser();
    const streams = openStreams(browser.context, services.appOrigin);
    const tabs = [await browser.context.newPage()];
    const { until } = journeyPage(() => tabs[0], 'tabs-eight');
    try {
      await signInOnPage(tabs[0], services.appUrl, account);
      // The bookmark of the bare address, opened again and again.
      while (tabs.length < TABS) {
        const tab = await browser.context.newPage();
        await tab.goto(`${services.appOrigin}/`);
        tabs.push(tab);
      }
      for (const tab of tabs) await showsText(tab, '夜行列车', UI_MS);
      const calls = await oneCallEach(tabs, { boundMs: ANSWER_MS });
      t.diagnostic(`${TABS} tabs, one call each: ${callFigures(calls)}`);
      assert.deepEqual(
        calls.map((c) => c.status),
        tabs.map(() => 200),
      );
      await until(async () => streams.count() === 1, 'one event stream for every tab');

      // The tab that keeps the stream closes: another takes it up, and every tab still answers.
      const [holder] = streams.holders();
      await holder.close();
      const left = tabs.filter((tab) => tab !== holder);
      await until(async () => streams.count() === 1, 'another tab to take up the stream');
      const after = await oneCallEach(left, { boundMs: ANSWER_MS });
      t.diagnostic(`after the stream's tab closed: ${callFigures(after)}`);
      assert.deepEqual(
        after.map((c) => c.status),
        left.map(() => 200),
      );

      // Every tab hears the server go through the one stream, without a call of its own.
      await services.stopApp();
      for (const tab of left) await tab.locator('[data-connection-notice="E_SERVER_UNREACHABLE"]').waitFor({ timeout: UI_MS });
      services.appUrl = await services.restartApp();
    } finally {
      await browser.close();
    }
  });

  it('keeps two programs on two ports signed in side by side', async () => {
    const other = await services.startAnotherApp();
    await makeProject(other.invoke, { title: '第二部' });
    const browser = await launchBrowser();
    try {
      const first = await browser.context.newPage();
      await signInOnPage(first, services.appUrl, account);
      await showsText(first, '夜行列车');
      const second = await browser.context.newPage();
      await signInOnPage(second, other.url, account);
      await second.getByText('第二部').first().waitFor({ timeout: UI_MS });

      for (const [tab, title] of [
        [first, '夜行列车'],
        [second, '第二部'],
      ]) {
        await tab.reload();
        await tab.getByText(title).first().waitFor({ timeout: UI_MS });
        const [call] = await timedCalls(tab, { boundMs: ANSWER_MS });
        assert.equal(call.status, 200, title);
        assert.equal(await tab.locator('[data-connection-notice]').count(), 0, `${title}: nothing to tell`);
      }
      const sessions = (await browser.context.cookies()).map((c) => c.name).filter((name) => name.startsWith('velmora_session'));
      const ports = [services.appOrigin, other.origin].map((origin) => new URL(origin).port);
      assert.deepEqual(sessions.sort(), ports.map((port) => `velmora_session_${port}`).sort());
    } finally {
      await browser.close();
    }
  });
});
