// Another program's page on another port of 127.0.0.1, in the director's browser, against the
// real `velmora serve` and the stand-in in Debian's headless Chromium. Cookies ignore the port,
// so that page can set a cookie of the session's name: one for a longer path, which the browser
// sends before the session's own, leaves the director's page working; one that replaces the
// session is told as refused by the running program (not as a restart), and opening the printed
// address again brings the page back.
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { after, before, describe, it } from 'node:test';
import { signedInAccount } from './account.mjs';
import { comeBack, openRoute as go, showsText, UI_MS } from './journeyPage.mjs';
import { startServices } from './processes.mjs';
import { makeProject } from './production.mjs';
import { inSignedInBrowser } from './signedInBrowser.mjs';
import { text } from './texts.mjs';

let services;
let account;
let cookieName;
let other;
const FORGED_KEY = 'ab'.repeat(24);

/** A script that sets `count` cookies of 4,000 bytes for a year, as a hostile page may. */
const cookieBomb = (count) =>
  `for (let i = 0; i < ${count}; i += 1) document.cookie = 'junk' + i + '=' + 'y'.repeat(4000) + '; path=/; max-age=31536000';` +
  `document.title = 'planted ${count}';`;

/**
 * The other program: "/plant" sets a cookie of the session's name from its page's script for
 * "/ipc", "/replace" answers with one that takes the session's place, "/bomb?count=N" sets N
 * large cookies of its own, and "/forge" sends the browser to the program's address with a key
 * of its own making.
 */
function otherProgram() {
  // It reads requests as large as the browser sends once its own cookies have grown.
  const server = createServer({ maxHeaderSize: 1 << 20 }, (req, res) => {
    if (req.url === '/replace') {
      res.writeHead(200, { 'Set-Cookie': `${cookieName}=y; Path=/; HttpOnly; SameSite=Strict`, 'Content-Type': 'text/html' });
      res.end('<p>replaced</p>');
      return;
    }
    const url = new URL(req.url, 'http://127.0.0.1');
    res.writeHead(200, { 'Content-Type': 'text/html' });
    if (url.pathname === '/bomb') res.end(`<script>${cookieBomb(Number(url.searchParams.get('count')))}</script>`);
    else if (url.pathname === '/forge') res.end(`<script>location.href = '${services.appOrigin}/#velmora-key=${FORGED_KEY}';</script>`);
    else res.end(`<script>document.cookie = '${cookieName}=x; path=/ipc'; document.title = 'planted';</script>`);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

before(async () => {
  services = await startServices();
  account = await signedInAccount(services.invoke, services.cloud);
  await makeProject(services.invoke, { title: '夜行列车' });
  cookieName = `velmora_session_${new URL(services.appOrigin).port}`;
  other = await otherProgram();
});

after(async () => {
  other?.close();
  await services?.stop();
});

const otherPage = (path) => `http://127.0.0.1:${other.address().port}${path}`;

/** The cookies of the session's name the browser holds for 127.0.0.1, whatever their path. */
async function sessionCookies(browser) {
  return (await browser.context.cookies()).filter((c) => c.domain === '127.0.0.1' && c.name === cookieName);
}

/** A command of the page, as its bridge sends it: the answer's status. */
const pageCall = (page) =>
  page.evaluate(() =>
    fetch('/ipc/project_list', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', 'X-Velmora-Ipc': localStorage.getItem('velmora-key') },
      body: '{"includeArchived":false}',
      credentials: 'same-origin',
    }).then((reply) => reply.status),
  );

/** The director's page answers a command, a reload (which reads every screen again) and another screen, with no notice. */
async function keepsWorking(page) {
  await page.bringToFront();
  assert.equal(await pageCall(page), 200);
  await go(page, '/');
  await page.reload();
  await showsText(page, '夜行列车');
  await go(page, '/settings');
  await page.locator('[data-settings-tab="account"]').waitFor({ timeout: UI_MS });
  assert.equal(await pageCall(page), 200);
  assert.equal(await page.locator('[data-connection-notice]').count(), 0);
}

describe('a cookie of the session name set by another program', () => {
  it('for a longer path leaves the page working, with no notice', () =>
    inSignedInBrowser({ appUrl: services.appUrl, account, journey: 'planted-cookie' }, async ({ browser, page, shot }) => {
      const planter = await browser.context.newPage();
      await planter.goto(otherPage('/plant'));
      await planter.waitForFunction(() => document.title === 'planted', null, { timeout: UI_MS });
      const values = (await sessionCookies(browser)).map((c) => `${c.path} ${c.value}`);
      assert.ok(values.includes('/ipc x'), `the planted cookie is held: ${values}`);

      await keepsWorking(page);
      await shot('working');
    }));

  it('in place of the session is told as refused by the running program, until the printed address is open', () =>
    inSignedInBrowser({ appUrl: services.appUrl, account, journey: 'replaced-cookie' }, async ({ browser, page, shot }) => {
      const replacer = await browser.context.newPage();
      await replacer.goto(otherPage('/replace'));
      assert.deepEqual(
        (await sessionCookies(browser)).map((c) => `${c.path} ${c.value}`),
        ['/ y'],
      );

      await page.bringToFront();
      await go(page, '/settings');
      const notice = page.locator('[data-connection-notice]');
      await notice.waitFor({ timeout: UI_MS });
      assert.equal(await notice.getAttribute('data-connection-notice'), 'E_SESSION_REFUSED');
      assert.equal((await notice.innerText()).trim(), await text('errors.E_SESSION_REFUSED'));
      await shot('refused');
      // A load of the bare address in this browser claims no restart either.
      await replacer.goto(`${services.appOrigin}/`);
      assert.equal((await replacer.locator('body').innerText()).trim(), await text('errors.E_NO_PAGE_KEY'));

      await replacer.goto(services.appUrl);
      await showsText(replacer, '夜行列车');
      assert.equal(await pageCall(page), 200);
      // The director comes back to the first tab: its reads are answered and the notice goes.
      await comeBack(page);
      await notice.waitFor({ state: 'detached', timeout: UI_MS });
    }));
});

describe('a page of another program', () => {
  it('giving the browser 3, 15 and 50 cookies of 4,000 bytes leaves the page, its commands and the printed address answering', () =>
    inSignedInBrowser({ appUrl: services.appUrl, account, journey: 'cookie-bomb' }, async ({ browser, page, shot }) => {
      const planter = await browser.context.newPage();
      for (const count of [3, 15, 50]) {
        await planter.goto(otherPage(`/bomb?count=${count}`));
        await planter.waitForFunction((n) => document.title === `planted ${n}`, count, { timeout: UI_MS });
        assert.equal(await pageCall(page), 200, `a command beside ${count} cookies`);
      }
      await keepsWorking(page);
      await shot('working');
      const printed = await browser.context.newPage();
      await printed.goto(services.appUrl);
      await showsText(printed, '夜行列车');
    }));

  it('sending the browser to the address with a key of its making leaves the open tab, a reloaded one and the one it sent working', () =>
    inSignedInBrowser({ appUrl: services.appUrl, account, journey: 'forged-key' }, async ({ browser, page, shot }) => {
      const working = await page.evaluate(() => localStorage.getItem('velmora-key'));
      const sent = await browser.context.newPage();
      await sent.goto(otherPage('/forge'));
      await showsText(sent, '夜行列车');
      assert.equal(await sent.locator('[data-connection-notice]').count(), 0);
      assert.equal(await page.evaluate(() => localStorage.getItem('velmora-key')), working);

      await keepsWorking(page);
      await shot('working');
    }));
});
