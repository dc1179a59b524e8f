import { signInOnPage } from './account.mjs';
import { launchBrowser } from './browser.mjs';
import { journeyPage, UI_MS } from './journeyPage.mjs';

/**
 * A browser of its own, `account` signed in on `appUrl` in its first page and the home screen
 * showing `home`: runs `body({ browser, page, shot })` (`shot` names screenshots after `journey`)
 * and closes the browser however the body ends; resolves with what the body gives.
 */
export async function inSignedInBrowser({ appUrl, account, journey, home = '夜行列车' }, body) {
  const browser = await launchBrowser();
  const page = await browser.context.newPage();
  const { shot } = journeyPage(() => page, journey);
  try {
    await signInOnPage(page, appUrl, account);
    await page.getByText(home).first().waitFor({ timeout: UI_MS });
    return await body({ browser, page, shot });
  } finally {
    await browser.close();
  }
}
