// What every journey does with its page: wait for a toast its own press brought, a dialog or a
// condition, and take screenshots into e2e/artifacts/.
import { join } from 'node:path';
import { artifactsDir } from './browser.mjs';
import { whereThePageWas } from './failedWaits.mjs';
import { shownMark, toastSince } from './shown.mjs';
import { UI_MS } from './waitLimit.mjs';

export { UI_MS };

// The page's reads stay fresh this long; past it, coming back to the page reads again.
const FRESH_MS = 5000;

/** Opens a route of the app in `target`, as following a link within the page does. */
export const openRoute = (target, route) => target.evaluate((hash) => (location.hash = hash), `#${route}`);

/** Waits until `target` is at `route`. */
export const atRoute = (target, route, timeout = UI_MS) =>
  target.waitForURL((url) => url.hash === `#${route}`, { timeout });

/** Waits until `locator` of `target` is visible; a failure says where the page was and what it showed instead. */
export async function shows(target, locator, timeout = UI_MS) {
  await locator.waitFor({ timeout });
}

/** Waits until `target` shows `text`, saying what it showed instead if it does not. */
export const showsText = (target, text, timeout = UI_MS) => shows(target, target.getByText(text).first(), timeout);

/** The asset grid's card of the asset named `name`: never the script editor's chip of that name. */
export const assetCard = (target, name) => target.locator('[data-asset-card]').filter({ has: target.getByText(name, { exact: true }) }).first();

/** The director comes back to a page whose reads have gone stale: it reads again. */
export async function comeBack(target) {
  await new Promise((r) => setTimeout(r, FRESH_MS + 200));
  // The query cache hears visibility changes on the window.
  await target.evaluate(() => window.dispatchEvent(new Event('visibilitychange')));
}

/**
 * The helpers over the page that `current` returns (set in `before`); screenshots are named
 * after the journey.
 */
export function journeyPage(current, journey) {
  return {
    shot: (name) => current().screenshot({ path: join(artifactsDir(), journey ? `${journey}-${name}.png` : `${name}.png`) }),
    /**
     * Runs `press`, then waits for a toast reading `text` (a string it contains, or a RegExp) of
     * the toast type `type` when given, that came after the press began: never one an earlier step
     * left on screen. Resolves with the toast's text.
     */
    async toastAfter(press, text, { timeout = UI_MS, type } = {}) {
      const mark = await shownMark(current());
      await press();
      return toastSince(current(), mark, text, { timeout, type });
    },
    dialog: (title) => current().getByRole('dialog').filter({ has: current().getByRole('heading', { name: title, exact: true }) }),
    /** Polls `predicate` until it holds; fails naming `what`, where the page was and what it showed. */
    async until(predicate, what, timeout = UI_MS) {
      const end = Date.now() + timeout;
      while (!(await predicate())) {
        if (Date.now() > end) throw new Error(`timed out waiting for ${what}\n  ${await whereThePageWas(current())}`);
        await new Promise((r) => setTimeout(r, 50));
      }
    },
  };
}
