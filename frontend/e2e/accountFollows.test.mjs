// The open page follows the sign-in as the native side keeps it, against the real `velmora serve`
// and the stand-in cloud in Debian's headless Chromium, in both languages at both window sizes.
// While the renewal of the sign-in waits for the service (its refresh answered 503) the account
// panel shows the account as last known, and afresh once the service answers, without leaving the
// screen; when the service refuses the renewal the panel, and the account chip of the projects
// home, show signed out without a reload.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { newAccount, signInOnPage, typeIntoSignInCard } from './account.mjs';
import { launchBrowser, pageErrors } from './browser.mjs';
import { atRoute, journeyPage, openRoute, UI_MS } from './journeyPage.mjs';
import { WINDOW_SIZES } from './layout.mjs';
import { startServices } from './processes.mjs';
import { text } from './texts.mjs';

// The page reads the sign-in again at a steady pace while it is shown (20 s), and at once after
// a refused command: a wait for what a background change brings covers one such read and more.
const REREAD_MS = 20_000 + 2 * UI_MS;

let services;

before(async () => {
  services = await startServices();
});

after(async () => {
  await services?.stop();
});

/**
 * The account's access tokens refused from now on; with `refusing`, its renewals refused too. The
 * renewals are refused first: a read of the page between the two would otherwise renew the pair
 * and hold a fresh access token that nothing expires.
 */
async function endAccess(account, { refusing }) {
  if (refusing) await services.cloud.post('/__dev/tokens/revoke-refresh', { email: account.email });
  await services.cloud.post('/__dev/tokens/expire', { email: account.email });
}

describe('the account shown while the sign-in changes without the page asking', () => {
  const cases = [
    { lang: 'zh-CN', size: WINDOW_SIZES[0] },
    { lang: 'en-US', size: WINDOW_SIZES[1] },
  ];

  for (const { lang, size } of cases) {
    it(`keeps the panel as last known through passing trouble and shows the end of the sign-in (${lang}, ${size.width} × ${size.height})`, async () => {
      const browser = await launchBrowser({ locale: lang });
      const page = await browser.context.newPage();
      await page.setViewportSize(size);
      const errors = pageErrors(page);
      const { shot, until } = journeyPage(() => page, `account-follows-${lang}-${size.width}`);
      const { cloud } = services;
      try {
        const account = newAccount({ prefix: `follows-${lang}`, nickname: `导演${lang}` });
        await cloud.createUser({ ...account, credits: 99_600 });
        await signInOnPage(page, services.appUrl, account);

        // The account panel, as the service gives it.
        await openRoute(page, '/settings');
        const credits = page.locator('[data-credits]');
        const email = page.getByText(account.email, { exact: true });
        await email.waitFor({ timeout: UI_MS });
        await until(async () => (await credits.textContent()).includes('99600'), 'the balance');

        // The renewal waits for the service: the sign-in stands, its details unknown.
        await cloud.inject({ method: 'POST', path: '/v1/auth/refresh', status: 503, body: { code: 'E_BUSY', message: 'busy' }, times: -1 });
        await endAccess(account, { refusing: false });
        const from = (await cloud.journal()).at(-1)?.seq ?? 0;
        const postponed = async () => (await cloud.journal(from)).some((e) => e.path.endsWith('/v1/auth/refresh') && e.status === 503);
        await until(postponed, 'the page to read the sign-in while its renewal waits', REREAD_MS);
        // The read after the postponed renewal has been answered and drawn.
        await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0))));
        assert.ok(await email.isVisible(), 'the e-mail as last known');
        assert.match(await credits.textContent(), /99600/, 'the balance as last known');
        await shot('passing-trouble');

        // The service answers again: the panel shows the account afresh, on the same screen.
        await cloud.setCredits(account.email, 77_700);
        await cloud.clearFaults();
        await until(async () => (await credits.textContent()).includes('77700'), 'the fresh balance', REREAD_MS);

        // The service refuses the renewal: signed out, without leaving the screen.
        await endAccess(account, { refusing: true });
        const notSignedIn = await text('settings.notLoggedIn', lang);
        await until(() => page.getByText(notSignedIn).isVisible(), 'the panel to show signed out', REREAD_MS);
        await shot('panel-signed-out');

        // Signed in again, the projects home's chip names the account, then signed out the same way.
        await openRoute(page, '/login');
        await typeIntoSignInCard(page, account);
        await atRoute(page, '/');
        const chip = page.locator('[data-account-chip]');
        await until(async () => (await chip.innerText()).includes(account.nickname), 'the chip to name the account');
        await endAccess(account, { refusing: true });
        const signedOut = await text('nav.signedOut', lang);
        await until(async () => (await chip.innerText()).includes(signedOut), 'the chip to show signed out', REREAD_MS);
        assert.ok(!(await chip.innerText()).includes('77700'), 'no balance beside signed out');
        await shot('chip-signed-out');
        assert.deepEqual(errors, []);
      } finally {
        await services.cloud.clearFaults();
        await browser.close();
      }
    });
  }
});
