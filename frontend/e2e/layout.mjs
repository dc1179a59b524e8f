// Whether the controls of a screen can be used where they are drawn, asked of the page itself:
// the element at each control's centre is the control (nothing covers it), the control's box
// holds all of its content, and no text of it breaks onto a second line.
import assert from 'node:assert/strict';

/** The window sizes every screen is checked at: the window's minimum and a common desktop. */
export const WINDOW_SIZES = [
  { width: 980, height: 640 },
  { width: 1440, height: 900 },
];

/**
 * The faults of the visible elements matching `selector` (those inside `skip` are left out), one
 * line each naming the control. Each control is scrolled into view first, as a user would.
 */
export function controlFaults(page, selector, skip = null) {
  return page.evaluate(
    ([selector, skip]) => {
      const faults = [];
      const lineTops = (node) => {
        const range = document.createRange();
        range.selectNodeContents(node);
        const tops = [...range.getClientRects()].filter((r) => r.width > 0).map((r) => Math.round(r.top));
        return new Set(tops.map((top) => tops.find((other) => Math.abs(other - top) <= 3)));
      };
      for (const el of document.querySelectorAll(selector)) {
        if (!(el instanceof HTMLElement) || (skip && el.closest(skip)) || el.getClientRects().length === 0) continue;
        el.scrollIntoView({ block: 'nearest', inline: 'nearest' });
        const name = `"${(el.getAttribute('aria-label') || el.textContent || el.tagName).trim().slice(0, 24)}"`;
        const box = el.getBoundingClientRect();
        const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
        if (!hit || !el.contains(hit)) faults.push(`${name} is covered by ${hit ? hit.outerHTML.slice(0, 100) : 'nothing'}`);
        if (el.scrollWidth > el.clientWidth + 1 || el.scrollHeight > el.clientHeight + 1) faults.push(`${name} is clipped`);
        const walker = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
        for (let text = walker.nextNode(); text; text = walker.nextNode()) {
          if (text.textContent.trim() && lineTops(text).size > 1) faults.push(`${name} wraps "${text.textContent.trim().slice(0, 24)}"`);
        }
      }
      return faults;
    },
    [selector, skip],
  );
}

/** Fails naming every control of `selector` that cannot be used where it is drawn. */
export async function assertControlsUsable(page, selector, where, skip = null) {
  assert.deepEqual(await controlFaults(page, selector, skip), [], `controls of ${where}`);
}

/** Shows the page in `lang` (stored as the director's choice, then reloaded), at `size` when given. */
export async function inLanguage(page, lang, size) {
  if (size) await page.setViewportSize(size);
  await page.evaluate((lang) => localStorage.setItem('vm.lang', lang), lang);
  await page.reload();
}

/** Runs `check` at each window size in each language, then restores the page's size and language. */
export async function atEverySizeAndLanguage(page, check) {
  const restore = page.viewportSize();
  const language = await page.evaluate(() => localStorage.getItem('vm.lang'));
  for (const lang of ['zh-CN', 'en-US']) {
    await page.evaluate((lang) => localStorage.setItem('vm.lang', lang), lang);
    await page.reload();
    for (const size of WINDOW_SIZES) {
      await page.setViewportSize(size);
      await check({ lang, ...size });
    }
  }
  await page.evaluate((lang) => (lang ? localStorage.setItem('vm.lang', lang) : localStorage.removeItem('vm.lang')), language);
  await page.reload();
  await page.setViewportSize(restore);
}

/**
 * The elements of `selector` (texts as stored) that spill out of their parent's box, or that are
 * cut short without their whole text on hover.
 */
export function textFaults(page, selector) {
  return page.evaluate((selector) => {
    const faults = [];
    for (const el of document.querySelectorAll(selector)) {
      const box = el.getBoundingClientRect();
      const outer = el.parentElement.getBoundingClientRect();
      const text = el.textContent.trim();
      const name = `"${text.slice(0, 24)}"`;
      if (box.left < outer.left - 1 || box.right > outer.right + 1) faults.push(`${name} spills out of its box`);
      if (el.scrollWidth > el.clientWidth + 1 && el.title !== text) faults.push(`${name} is cut short without its text on hover`);
    }
    return faults;
  }, selector);
}
