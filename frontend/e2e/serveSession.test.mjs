// `velmora serve` and its page as a person's browser meets them on a machine where another
// program is hostile, or where Velmora itself was restarted or stopped, against the real
// processes in Debian's headless Chromium: while a flooder holds 64 connections that never
// finish a request, every call of the signed-in page is answered and a reload works; a page left
// open across a restart keeps its screen and its unsaved script under one notice in the page's
// language, and stores the script once the printed address is open; a stopped server is told as
// unreachable; a Ctrl+click tab and a bookmark of the bare address work, and a tab without the
// page's key shows nothing it could not read.
import assert from 'node:assert/strict';
import { connect } from 'node:net';
import { after, before, describe, it } from 'node:test';
import { signedInAccount, signInOnPage, typeIntoSignInCard } from './account.mjs';
import { launchBrowser } from './browser.mjs';
import { journeyPage, openRoute as go, showsText, UI_MS } from './journeyPage.mjs';
import { startServices } from './processes.mjs';
import { openIpc } from './ipc.mjs';
import { makeEpisode, makeProject } from './production.mjs';
import { inSignedInBrowser } from './signedInBrowser.mjs';
import { text } from './texts.mjs';

let services;
let account;
let project;
let episode;

before(async () => {
  services = await startServices();
  account = await signedInAccount(services.invoke, services.cloud);
  project = await makeProject(services.invoke, { title: '夜行列车' });
  episode = await makeEpisode(services.invoke, project.id, '第一夜');
});

/** The stored episode, read over a session of the app as it runs now (after any restart). */
async function storedEpisode() {
  const invoke = await openIpc(services.appOrigin, new URL(services.appUrl).searchParams.get('token'));
  return (await invoke('episode_list', { projectId: project.id })).find((e) => e.id === episode.id);
}

/** Opens the address the app printed last in a new tab, as the director does; resolves once it shows the project. */
async function openPrintedAddress(browser) {
  const tab = await browser.context.newPage();
  await tab.goto(services.appUrl);
  await showsText(tab, '夜行列车');
  return tab;
}


after(async () => {
  await services?.stop();
});

/**
 * `count` connections to `port` that each send the start of a request and a header line every
 * half second, never finishing it; one that the server closes is opened again at once.
 */
function holdConnections(port, count) {
  const open = new Set();
  let stopped = false;
  let reopened = 0;
  const connectOne = () => {
    const socket = connect(port, '127.0.0.1', () => socket.write(`GET / HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\n`));
    const trickle = setInterval(() => socket.writable && socket.write('X-Hold: 1\r\n'), 500);
    socket.on('error', () => undefined);
    socket.on('close', () => {
      clearInterval(trickle);
      open.delete(socket);
      if (stopped) return;
      reopened += 1;
      connectOne();
    });
    open.add(socket);
  };
  for (let i = 0; i < count; i += 1) connectOne();
  return {
    held: () => open.size,
    reopened: () => reopened,
    stop() {
      stopped = true;
      for (const socket of open) socket.destroy();
    },
  };
}

/** Every answer of the app to the page that was not a success, and every request of it that failed. */
function failedCalls(page, origin) {
  const failed = [];
  page.on('response', (response) => {
    if (response.url().startsWith(origin) && response.status() >= 400) failed.push(`${response.status()} ${response.url()}`);
  });
  page.on('requestfailed', (request) => {
    // A reload cancels what the page still had in flight: the browser's doing, not the server's.
    const reason = request.failure()?.errorText;
    if (request.url().startsWith(origin) && reason !== 'net::ERR_ABORTED') failed.push(`${reason} ${request.url()}`);
  });
  return failed;
}

describe('the served page', () => {
  it('answers every call of the signed-in page while a flooder holds 64 connections', async () => {
    const browser = await launchBrowser();
    const flood = holdConnections(Number(new URL(services.appOrigin).port), 64);
    try {
      const page = await browser.context.newPage();
      const failed = failedCalls(page, services.appOrigin);
      await signInOnPage(page, services.appUrl, account);
      const home = page.getByText('夜行列车').first();
      await home.waitFor({ timeout: UI_MS });
      assert.equal(flood.held(), 64);
      for (let round = 0; round < 3; round += 1) {
        await go(page, '/settings');
        await page.locator('[data-settings-tab="account"]').waitFor({ timeout: UI_MS });
        await page.reload();
        await page.locator('[data-settings-tab="account"]').waitFor({ timeout: UI_MS });
        await go(page, '/');
        await home.waitFor({ timeout: UI_MS });
      }
      // As many calls again as the screens made, the way the bridge makes them, a few at a time.
      const statuses = await page.evaluate(async () => {
        const call = () =>
          fetch('/ipc/project_list', {
            method: 'POST',
            headers: { 'Content-Type': 'application/json', 'X-Velmora-Ipc': localStorage.getItem('velmora-key') },
            body: '{"includeArchived":false}',
            credentials: 'same-origin',
          }).then(
            (reply) => reply.status,
            () => 0,
          );
        const all = [];
        for (let batch = 0; batch < 15; batch += 1) all.push(...(await Promise.all(Array.from({ length: 6 }, call))));
        return all;
      });
      assert.deepEqual(statuses, statuses.map(() => 200));
      assert.deepEqual(failed, []);
      assert.equal(flood.held(), 64, 'the flooder held its connections throughout');
    } finally {
      flood.stop();
      await browser.close();
    }
  });

  for (const lang of ['zh-CN', 'en-US']) {
    it(`keeps an unsaved script on screen across a restart, told once, and stores it once the new address is open (${lang})`, async () => {
      const browser = await launchBrowser({ locale: lang });
      const page = await browser.context.newPage();
      const { shot, until } = journeyPage(() => page, `restart-${lang}`);
      const [restarted, saveLabel, falseHint] = await Promise.all(
        ['errors.E_SESSION_ENDED', 'common.save', 'common.screenFailedHint'].map((key) => text(key, lang)),
      );
      const typed = `\n林夏：还没保存（${lang}）。`;
      try {
        await signInOnPage(page, services.appUrl, account);
        await go(page, `/p/${project.id}/episodes`);
        const script = page.locator('[data-episode-editor] textarea');
        await script.click({ timeout: UI_MS });
        await page.keyboard.press('Control+End');
        await page.keyboard.type(typed);
        const oldUrl = services.appUrl;
        services.appUrl = await services.restartApp();

        // Saving meets a server that does not know the page: the save is held and its button
        // stays busy, through a second press too.
        await page.keyboard.press('Control+s');
        const notice = page.locator('[data-connection-notice]');
        await notice.waitFor({ timeout: UI_MS });
        const save = page.getByRole('button', { name: saveLabel, exact: true });
        await until(() => save.isDisabled(), 'the save to be held');
        await page.keyboard.press('Control+s');
        await shot('kept');
        assert.equal(await notice.count(), 1);
        assert.equal((await notice.innerText()).trim(), restarted);
        assert.equal(await page.getByText(restarted).count(), 1, 'told once, in no toast besides the notice');
        assert.equal(await page.locator('[data-screen-failed]').count(), 0);
        assert.equal(await page.getByText(falseHint).count(), 0);
        assert.ok((await script.inputValue()).endsWith(typed.trim()), await script.inputValue());

        // A bookmark of the bare address in this browser, which holds the last start's cookie,
        // is answered with the same words as a page; the earlier start's address with its own.
        const other = await browser.context.newPage();
        await other.goto(`${services.appOrigin}/`);
        assert.equal((await other.locator('body').innerText()).trim(), restarted);
        assert.equal(await other.locator('html').getAttribute('lang'), lang === 'zh-CN' ? 'zh-CN' : 'en');
        const oldAddress = await other.goto(oldUrl);
        assert.equal(oldAddress.status(), 403);
        const oldAddressText = (await other.locator('body').innerText()).trim();
        assert.match(oldAddressText, /Velmora/);
        assert.doesNotMatch(oldAddressText, /bad token/);
        assert.notEqual(oldAddressText, restarted);
        assert.equal(await other.locator('html').getAttribute('lang'), lang === 'zh-CN' ? 'zh-CN' : 'en');

        // The printed address, opened in another tab, lets this one send its held save.
        await openPrintedAddress(browser);
        await until(async () => (await storedEpisode()).script?.endsWith(typed.trim()), 'the script to be stored');
        await notice.waitFor({ state: 'detached', timeout: UI_MS });
      } finally {
        await browser.close();
      }
    });
  }

  it('says a stopped server cannot be reached, then that it was restarted, and recovers in place', () =>
    inSignedInBrowser({ appUrl: services.appUrl, account, journey: 'server-down' }, async ({ browser, page, shot }) => {
      const home = page.getByText('夜行列车').first();
      await services.stopApp();
      const unreachable = page.locator('[data-connection-notice="E_SERVER_UNREACHABLE"]');
      await unreachable.waitFor({ timeout: UI_MS });
      assert.equal((await unreachable.innerText()).trim(), await text('errors.E_SERVER_UNREACHABLE'));
      await shot('down');
      assert.ok(await home.isVisible(), 'the screen stays');

      services.appUrl = await services.restartApp();
      await page.locator('[data-connection-notice="E_SESSION_ENDED"]').waitFor({ timeout: UI_MS });
      await openPrintedAddress(browser);
      await page.locator('[data-connection-notice]').waitFor({ state: 'detached', timeout: UI_MS });
    }));

  it('opens a Ctrl+click tab and a bookmark of the bare address with their data, and a keyless tab shows none', async () => {
    const browser = await launchBrowser();
    const page = await browser.context.newPage();
    const { shot } = journeyPage(() => page, 'tabs');
    try {
      await signInOnPage(page, services.appUrl, account);
      await go(page, `/p/${project.id}/episodes`);
      const tasks = page.getByRole('link', { name: /任务中心/ });
      const [tab] = await Promise.all([browser.context.waitForEvent('page'), tasks.click({ modifiers: ['Control'] })]);
      await tab.waitForURL(/#\/p\/.+\/tasks/, { timeout: UI_MS });
      await showsText(tab, '夜行列车');

      const bookmark = await browser.context.newPage();
      await bookmark.goto(`${services.appOrigin}/`);
      await showsText(bookmark, '夜行列车');
      for (const opened of [tab, bookmark]) {
        assert.equal(await opened.locator('[data-connection-notice], [data-keyless-page]').count(), 0);
      }

      // A tab of an origin that holds no key says how to get one, and nothing else.
      await bookmark.evaluate(() => localStorage.removeItem('velmora-key'));
      await bookmark.reload();
      const keyless = bookmark.locator('[data-keyless-page]');
      await keyless.waitFor({ timeout: UI_MS });
      await journeyPage(() => bookmark, 'tabs').shot('keyless');
      const shown = await bookmark.locator('body').innerText();
      assert.ok(shown.includes(await text('errors.E_NO_PAGE_KEY')), shown);
      for (const madeUp of [/◆/, /暂无任务/, /\d+\.\d+\.\d+/, /夜行列车/]) assert.doesNotMatch(shown, madeUp);

      // Opening the printed address in any tab hands the key to the keyless one too.
      await page.goto(services.appUrl);
      await showsText(bookmark, '夜行列车');
      await shot('after');
    } finally {
      await browser.close();
    }
  });

  it('keeps the handed key when the address moves before the program has started, and signs in', async () => {
    const browser = await launchBrowser();
    const page = await browser.context.newPage();
    try {
      // The program's scripts arrive late, as on a busy machine: the page's own sign-in card shows meanwhile.
      let release;
      const held = new Promise((resolve) => (release = resolve));
      const programScript = (url) => /^\/assets\/(?!start-).+\.js$/.test(url.pathname);
      await page.route(programScript, async (route) => {
        await held;
        await route.continue();
      });
      await page.goto(services.appUrl, { waitUntil: 'domcontentloaded' });
      await typeIntoSignInCard(page, account);
      await go(page, '/settings');
      release();
      await showsText(page, '夜行列车');
      assert.equal(await page.locator('[data-connection-notice], [data-keyless-page]').count(), 0);
    } finally {
      await browser.close();
    }
  });
});
