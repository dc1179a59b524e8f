// The sign-in card the page paints itself before the program runs, against a real `velmora
// serve` and stand-in cloud in Debian's headless Chromium: it looks exactly like the program's
// own card in both languages, what is typed and pressed on it meanwhile is kept, and a
// signed-in start never shows it.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { newAccount } from './account.mjs';
import { launchBrowser, pageErrors } from './browser.mjs';
import { journeyPage, UI_MS } from './journeyPage.mjs';
import { WINDOW_SIZES } from './layout.mjs';
import { startServices } from './processes.mjs';

const PROGRAM = /\/assets\/index-[\w-]+\.js$/;

let services;

before(async () => {
  services = await startServices();
});

after(async () => {
  await services?.stop();
});

/** A page whose program module is held back until `release()`: until then only the page's own card shows. */
async function heldPage(browser) {
  const page = await browser.context.newPage();
  let release;
  const released = new Promise((resolve) => (release = resolve));
  await page.route(PROGRAM, async (route) => {
    await released;
    await route.continue();
  });
  return { page, release, errors: pageErrors(page) };
}

const prepainted = (page) => page.locator('#prepaint:not([hidden])');
const tookOver = async (page) => {
  await page.locator('#prepaint').waitFor({ state: 'detached' });
  await page.locator('#root [data-mode="login"]').waitFor();
};

describe('the sign-in card painted before the program runs', () => {
  const HEADINGS = { 'zh-CN': '星澜影坊', 'en-US': 'Velmora' };
  const DEFAULT_SIZE = { width: 1280, height: 820 };
  const CASES = [
    ...['zh-CN', 'en-US'].flatMap((locale) => [null, 'neo@matrix.io'].map((remembered) => [locale, remembered, DEFAULT_SIZE])),
    ['zh-CN', 'neo@matrix.io', WINDOW_SIZES[0]],
    ['en-US', null, WINDOW_SIZES[1]],
  ];
  for (const [locale, remembered, size] of CASES) {
    const heading = HEADINGS[locale];
    it(`looks exactly like the program's card: ${locale}, ${remembered ? 'a remembered e-mail' : 'nothing remembered'}, ${size.width} × ${size.height}`, async () => {
      const browser = await launchBrowser({ locale });
      try {
        const { page, release, errors } = await heldPage(browser);
        await page.setViewportSize(size);
        if (remembered) await page.addInitScript((email) => localStorage.setItem('vm.login', JSON.stringify({ email })), remembered);
        await page.goto(services.appUrl);
        await prepainted(page).getByRole('heading', { name: heading }).waitFor();
        const email = prepainted(page).locator('input[name=email]');
        assert.equal(await email.inputValue(), remembered ?? '');
        assert.equal(await email.evaluate((el) => el === document.activeElement), true, 'the e-mail field has the focus');
        await page.evaluate(() => document.fonts.ready);
        const before = await page.screenshot({ caret: 'hide' });

        release();
        await tookOver(page);
        assert.equal(await page.locator('input[name=email]').inputValue(), remembered ?? '');
        assert.equal(await page.locator('input[name=email]').evaluate((el) => el === document.activeElement), true);
        await page.evaluate(() => document.fonts.ready);
        const afterwards = await page.screenshot({ caret: 'hide' });
        await journeyPage(() => page, 'first-screen').shot(`${locale}-${remembered ? 'remembered' : 'empty'}-${size.width}`);
        assert.ok(before.equals(afterwards), 'the program painted a different card');
        assert.deepEqual(errors, []);
      } finally {
        await browser.close();
      }
    });
  }

  // Any program on the machine can write the stored language while Velmora is stopped.
  for (const stored of ['constructor', '__proto__', 'toString']) {
    it(`shows in the browser's language when the stored language is "${stored}"`, async () => {
      const browser = await launchBrowser({ locale: 'en-US' });
      try {
        const { page, release, errors } = await heldPage(browser);
        await page.addInitScript((lang) => localStorage.setItem('vm.lang', lang), stored);
        await page.goto(services.appUrl);
        await prepainted(page).getByRole('heading', { name: HEADINGS['en-US'] }).waitFor();
        release();
        await tookOver(page);
        await page.locator('#root').getByRole('heading', { name: HEADINGS['en-US'] }).waitFor();
        assert.deepEqual(errors, []);
      } finally {
        await browser.close();
      }
    });
  }

  it('keeps what was typed and pressed before the program ran, and never shows once signed in', async () => {
    const account = newAccount({ prefix: 'prepaint' });
    await services.cloud.createUser({ ...account, credits: 100 });
    const browser = await launchBrowser({ locale: 'en-US' });
    try {
      const first = await heldPage(browser);
      await first.page.goto(services.appUrl);
      await prepainted(first.page).locator('input[name=email]').fill(account.email);
      await prepainted(first.page).locator('input[name=password]').fill(account.password);
      await prepainted(first.page).locator('input[name=password]').press('Enter');
      first.release();
      await first.page.getByRole('heading', { name: 'My Productions' }).waitFor({ timeout: UI_MS });
      assert.equal((await services.invoke('auth_status')).logged_in, true);
      assert.deepEqual(first.errors, []);

      const again = await heldPage(browser);
      await again.page.goto(services.appUrl);
      await again.page.waitForLoadState('domcontentloaded');
      assert.equal(await again.page.locator('#prepaint').count(), 0, 'no card once signed in');
      again.release();
      await again.page.getByRole('heading', { name: 'My Productions' }).waitFor({ timeout: UI_MS });
    } finally {
      await browser.close();
    }
  });
});
