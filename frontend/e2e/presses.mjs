// Presses made as the system makes a person's: each stamped with the moment it was made. A busy
// machine may hand a press to the page late; the page still knows when it was made, so a double
// click stays a double click however loaded the machine running the journey.

/** How far apart a person's double click presses. */
const DOUBLE_CLICK_GAP_MS = 100;

const sessions = new WeakMap();

/** The DevTools session of `page` that its presses go through, made once. */
function devtoolsOf(page) {
  if (!sessions.has(page)) sessions.set(page, page.context().newCDPSession(page));
  return sessions.get(page);
}

/** Waits until `at` (ms since the epoch). */
export const pauseUntil = (at) => new Promise((resolve) => setTimeout(resolve, Math.max(0, at - Date.now())));

/**
 * A press of the left button at (x, y) in `page`, stamped with the moment `at` (ms since the
 * epoch) it is made; `clickCount` 2 makes it a double click's second press.
 */
export async function pressAt(page, x, y, clickCount, at) {
  const devtools = await devtoolsOf(page);
  for (const type of ['mousePressed', 'mouseReleased']) {
    await devtools.send('Input.dispatchMouseEvent', { type, x, y, button: 'left', clickCount, timestamp: at / 1000 });
  }
}

/** Once `locator` takes a press (shown, still, enabled), the middle of it; the pointer is moved there. */
export async function pointAt(page, locator) {
  await locator.click({ trial: true });
  const box = await locator.boundingBox();
  const [x, y] = [box.x + box.width / 2, box.y + box.height / 2];
  await page.mouse.move(x, y);
  return [x, y];
}

/**
 * A person's double click on `locator` of `page`: the second press `gap` ms after the first,
 * and stamped so.
 */
export async function doubleClick(page, locator, { gap = DOUBLE_CLICK_GAP_MS } = {}) {
  const [x, y] = await pointAt(page, locator);
  const first = Date.now();
  await pressAt(page, x, y, 1, first);
  await pauseUntil(first + gap);
  await pressAt(page, x, y, 2, first + gap);
}
