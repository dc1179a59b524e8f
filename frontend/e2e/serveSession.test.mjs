// `velmora serve` and its page as a person's browser meets them on a machine where another
// program is hostile, or where Velmora itself was restarted, against the real processes in
// Debian's headless Chromium: while a flooder holds 64 connections that never finish a request,
// every call of the signed-in page is answered and a reload works; a page left open across a
// restart tells the director, in the page's language, to open the address Velmora printed, and
// its reload shows the same words as a page.
import assert from 'node:assert/strict';
import { connect } from 'node:net';
import { after, before, describe, it } from 'node:test';
import { signedInAccount, signInOnPage } from './account.mjs';
import { launchBrowser } from './browser.mjs';
import { journeyPage, UI_MS } from './journeyPage.mjs';
import { startServices } from './processes.mjs';
import { makeProject } from './production.mjs';
import { text } from './texts.mjs';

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
        await page.evaluate(() => (location.hash = '#/settings'));
        await page.locator('[data-settings-tab="account"]').waitFor({ timeout: UI_MS });
        await page.reload();
        await page.locator('[data-settings-tab="account"]').waitFor({ timeout: UI_MS });
        await page.evaluate(() => (location.hash = '#/'));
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
    it(`tells a page left open across a restart to open the new address (${lang})`, async () => {
      const browser = await launchBrowser({ locale: lang });
      const page = await browser.context.newPage();
      const { toast, shot } = journeyPage(() => page, `restart-${lang}`);
      const restarted = await text('errors.E_SESSION_ENDED', lang);
      try {
        await signInOnPage(page, services.appUrl, account);
        await page.getByText('夜行列车').first().waitFor({ timeout: UI_MS });
        services.appUrl = await services.restartApp();

        // The open page's next call meets a server that does not know its session.
        await page.evaluate(() => (location.hash = '#/settings'));
        await toast(restarted);
        await shot('open-page');

        // A reload is answered with the same words as a page of their own.
        await page.reload();
        const body = await page.locator('body').innerText();
        assert.equal(body.trim(), restarted);
        assert.equal(await page.locator('html').getAttribute('lang'), lang === 'zh-CN' ? 'zh-CN' : 'en');

        // The printed address signs the page in again.
        await page.goto(services.appUrl);
        await page.getByText('夜行列车').first().waitFor({ timeout: UI_MS });
      } finally {
        await browser.close();
      }
    });
  }
});
