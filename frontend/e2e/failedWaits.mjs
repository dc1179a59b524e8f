// A journey's wait that fails says where its page was and what it showed, and leaves a picture
// of it: the waits of Playwright's pages and locators (the journeys' own and the helpers') are
// made to say so once, for every browser `launchBrowser` starts.
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { errors } from 'playwright-core';

/**
 * How long the report of a failure already made may take: a page too busy to be read or pictured
 * is said to be so, and the failure stands as it is.
 */
const REPORT_MS = 15_000;

// The calls of a locator and of a page that wait for the page (their time-outs are these waits').
const LOCATOR_WAITS = [
  'blur',
  'boundingBox',
  'check',
  'clear',
  'click',
  'dblclick',
  'dispatchEvent',
  'dragTo',
  'evaluate',
  'fill',
  'focus',
  'getAttribute',
  'hover',
  'innerHTML',
  'innerText',
  'inputValue',
  'isChecked',
  'press',
  'pressSequentially',
  'scrollIntoViewIfNeeded',
  'selectOption',
  'selectText',
  'setChecked',
  'setInputFiles',
  'tap',
  'textContent',
  'type',
  'uncheck',
  'waitFor',
];
const PAGE_WAITS = [
  'check',
  'click',
  'dblclick',
  'fill',
  'focus',
  'getAttribute',
  'goBack',
  'goForward',
  'goto',
  'hover',
  'innerText',
  'inputValue',
  'press',
  'reload',
  'selectOption',
  'setInputFiles',
  'textContent',
  'type',
  'waitForEvent',
  'waitForFunction',
  'waitForLoadState',
  'waitForRequest',
  'waitForResponse',
  'waitForSelector',
  'waitForURL',
];

let picturesDir;
let pictures = 0;

/** In the page: its route and what a person saw on it. */
function seenInPage() {
  const visible = (el) => el.getClientRects().length > 0 && getComputedStyle(el).visibility !== 'hidden';
  const texts = (selector) =>
    [...document.querySelectorAll(selector)]
      .filter(visible)
      .map((el) => el.innerText.replace(/\s+/g, ' ').trim().slice(0, 200))
      .filter(Boolean)
      .slice(0, 6);
  return {
    route: location.hash || '(no route)',
    headings: texts('h1, h2, h3, [role=heading]'),
    dialogs: texts('[role=dialog], [role=alertdialog]'),
    toasts: texts('[role=status]'),
    notices: texts('[data-connection-notice], [data-screen-failed]'),
    body: (document.body?.innerText ?? '').replace(/\s+/g, ' ').trim().slice(0, 400),
    told: (window.__shown?.entries ?? []).slice(-6).map((e) => `${e.role}: ${(e.text ?? '').slice(0, 160)}`),
  };
}

/** `work`, or what became of it when it fails or takes longer than a report may. */
const bounded = (work, what) =>
  Promise.race([
    work.catch((error) => `(${what} failed: ${error.message.split('\n')[0]})`),
    new Promise((resolve) => setTimeout(() => resolve(`(${what} took longer than ${REPORT_MS} ms)`), REPORT_MS).unref()),
  ]);

/**
 * Where `page` is (its address and hash route), what it shows (visible headings, dialogs, toasts
 * and notices, else the start of its text; the toasts and dialogs it recorded last) and the path of
 * a screenshot of it taken now, under a temporary folder of this run: the text a failed wait adds.
 */
export async function whereThePageWas(page) {
  if (page.isClosed()) return '(the page was closed)';
  picturesDir ??= mkdtempSync(join(tmpdir(), 'velmora-failed-waits-'));
  pictures += 1;
  const path = join(picturesDir, `wait-${pictures}.png`);
  const [seen, pictured] = await Promise.all([
    bounded(page.evaluate(seenInPage), 'reading the page'),
    bounded(
      page.screenshot({ path, timeout: REPORT_MS }).then(() => path),
      'the screenshot',
    ),
  ]);
  const lines = [`where the page was: ${page.url()}`];
  if (typeof seen === 'string') lines.push(`what it showed: ${seen}`);
  else {
    lines[0] += ` (route ${seen.route})`;
    const parts = ['headings', 'dialogs', 'toasts', 'notices'].filter((part) => seen[part].length > 0);
    lines.push(
      parts.length > 0
        ? `what it showed: ${parts.map((part) => `${part} ${JSON.stringify(seen[part])}`).join('; ')}`
        : `what it showed: ${JSON.stringify(seen.body)}`,
    );
    if (seen.told.length > 0) lines.push(`what it told last: ${JSON.stringify(seen.told)}`);
  }
  lines.push(`screenshot: ${pictured}`);
  return lines.join('\n  ');
}

const REPORTED = Symbol('where the page was is said');

/** Makes each call of `names` on `proto` that times out fail saying where its page was (`pageOf(this)`). */
function reportTimeouts(proto, names, pageOf) {
  if (proto[REPORTED]) return;
  proto[REPORTED] = true;
  for (const name of names) {
    const call = proto[name];
    if (typeof call !== 'function') continue;
    proto[name] = async function (...args) {
      try {
        return await call.apply(this, args);
      } catch (error) {
        if (!(error instanceof errors.TimeoutError) || error[REPORTED]) throw error;
        // A new error: the reporter prints the stack, which holds the message as it was made.
        const told = new errors.TimeoutError(`${error.message}\n  ${await whereThePageWas(pageOf(this))}`);
        told.cause = error;
        told[REPORTED] = true;
        throw told;
      }
    };
  }
}

/** Makes the waits of `page`'s kind, and of its locators, say where the page was when they time out. */
export function reportFailedWaits(page) {
  reportTimeouts(Object.getPrototypeOf(page), PAGE_WAITS, (self) => self);
  reportTimeouts(Object.getPrototypeOf(page.locator('body')), LOCATOR_WAITS, (self) => self.page());
}
