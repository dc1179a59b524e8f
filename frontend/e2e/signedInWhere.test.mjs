// Signed in only where signed in, against the real `velmora serve` and two stand-in clouds in
// Debian's headless Chromium, in both languages at both window sizes. With the address set outside
// the page to another service than the sign-in's (one nobody listens on, one answering 503, one
// answering 200), the projects home's chip reads signed out and that address is not asked; back
// home the chip names the account again and the MCP server started there wants nothing. Then a
// sign-out and a sign-in as another account, made by commands while the service has passing
// trouble: the chip names the new account, never the first one as last known.
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { newAccount, signIn, signInOnPage } from './account.mjs';
import { launchBrowser, pageErrors } from './browser.mjs';
import { comeBack, journeyPage, openRoute } from './journeyPage.mjs';
import { freePort } from './ports.mjs';
import { startCloud, startServices } from './processes.mjs';
import { text } from './texts.mjs';

const CASES = [
  { lang: 'zh-CN', size: { width: 980, height: 640 } },
  { lang: 'en-US', size: { width: 1440, height: 900 } },
];

let services;
let second;
let secondDir;

before(async () => {
  services = await startServices();
  secondDir = mkdtempSync(join(tmpdir(), 'velmora-second-cloud-'));
  second = await startCloud(secondDir);
});

after(async () => {
  await second?.stop();
  if (secondDir) rmSync(secondDir, { recursive: true, force: true });
  await services?.stop();
});

describe('signed in only where signed in', () => {
  for (const { lang, size } of CASES) {
    it(`in ${lang} at ${size.width} × ${size.height}: another address reads signed out, back home signed in, and no other sign-in's account as last known`, async () => {
      const { cloud, invoke } = services;
      const other = second.control;
      const director = newAccount({ prefix: `where-${lang}`, nickname: `Director ${lang}` });
      const bea = newAccount({ prefix: `bea-${lang}`, nickname: `Bea ${lang}` });
      await cloud.createUser({ ...director, credits: 88_800 });
      await cloud.createUser({ ...bea, credits: 11_100 });
      await other.createUser({ ...director, credits: 55_500 });
      await signIn(invoke, director);
      await invoke('mcp_start', { port: await freePort() });

      const browser = await launchBrowser({ locale: lang });
      const page = await browser.context.newPage();
      await page.setViewportSize(size);
      const errors = pageErrors(page);
      const { shot, until } = journeyPage(() => page, `signed-in-where-${lang}-${size.width}`);
      const chip = page.locator('[data-account-chip]');
      const chipShows = async (words) => (await chip.innerText()).includes(words);
      const signedOut = await text('nav.signedOut', lang);
      try {
        await signInOnPage(page, services.appUrl, director);
        await until(() => chipShows(director.nickname), 'the chip to name the director');

        const away = [
          { name: 'nobody listening', address: `http://127.0.0.1:${await freePort()}/api` },
          { name: 'answering 503', address: other.apiBase, answer: { status: 503, body: { message: 'down' } } },
          { name: 'answering 200', address: other.apiBase, answer: { status: 200, body: { email: director.email, nickname: 'Elsewhere', credits_balance: 1 } } },
        ];
        for (const { name, address, answer } of away) {
          const from = (await other.journal()).at(-1)?.seq ?? 0;
          if (answer) await other.inject({ method: 'GET', path: '/v1/me', times: -1, ...answer });
          // Set outside the page, as a script or an agent would: the page hears of it when it reads again.
          await invoke('settings_set', { key: 'server_base_url', value: address });
          await comeBack(page);
          await until(() => chipShows(signedOut), `the chip to read signed out at another address ${name}`);
          assert.ok(!(await chipShows(director.nickname)), `no account named at another address ${name}`);
          const asked = (await other.journal(from)).filter((e) => e.path.endsWith('/v1/me'));
          assert.deepEqual(asked, [], `nothing asked at another address ${name}`);
          await shot(`away-${name.replace(/ /g, '-')}`);

          await other.clearFaults();
          await invoke('settings_set', { key: 'server_base_url', value: cloud.apiBase });
          await comeBack(page);
          await until(() => chipShows(director.nickname), `the chip to name the director back home after ${name}`);
          assert.equal((await invoke('mcp_status')).needs, null, `the MCP server wants nothing back home after ${name}`);
        }
        await openRoute(page, '/settings');
        await page.getByRole('tab', { name: await text('settings.tabOther', lang), exact: true }).click();
        await until(() => page.locator('[data-mcp="running"]').isVisible(), 'the MCP panel to show its server running');
        await shot('home-mcp-running');

        // The director's account as last read; then, outside the page, a sign-out and Bea's sign-in
        // while the service cannot give an account's details.
        await openRoute(page, '/');
        await until(() => chipShows('88800'), "the chip to show the director's balance");
        await cloud.inject({ method: 'GET', path: '/v1/me', times: -1, status: 503, body: { message: 'down' } });
        await invoke('auth_logout');
        await signIn(invoke, bea);
        await comeBack(page);
        const beaName = bea.email.split('@')[0];
        await until(() => chipShows(beaName), 'the chip to name the account signed in now');
        assert.ok(!(await chipShows(director.nickname)), 'the first account is not shown as last known');
        assert.ok(!(await chipShows('88800')), "nor the first account's balance");
        await shot('another-sign-in-details-unknown');

        await cloud.clearFaults();
        await comeBack(page);
        await until(async () => (await chipShows(bea.nickname)) && (await chipShows('11100')), "Bea's account once the service answers");
        assert.deepEqual(errors, []);
      } finally {
        await cloud.clearFaults();
        await other.clearFaults();
        await invoke('settings_set', { key: 'server_base_url', value: cloud.apiBase });
        await invoke('mcp_stop');
        await browser.close();
      }
    });
  }
});
