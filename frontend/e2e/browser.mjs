// Debian's Chromium, headless, driven by playwright-core; never a downloaded browser.
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { reportFailedWaits } from './failedWaits.mjs';
import { OFFLINE_FLAGS, watchBlocked } from './offline.mjs';
import { UI_MS } from './waitLimit.mjs';

export const CHROMIUM = process.env.CHROMIUM_BIN || '/usr/bin/chromium';

const FLAGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

/**
 * A fresh profile each time; close() ends the browser and removes the profile. Offline unless
 * told otherwise (offline.mjs): `blocked` lists what the pages tried to reach beyond this
 * machine. `args` adds Chromium flags (a benchmark's frame-rate settings).
 */
export async function launchBrowser({ locale = 'zh-CN', offline = true, args = [] } = {}) {
  const profile = mkdtempSync(join(tmpdir(), 'velmora-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    headless: true,
    args: [...FLAGS, ...(offline ? OFFLINE_FLAGS : []), ...args],
    locale,
    viewport: { width: 1280, height: 820 },
  });
  // Actions and waits given no limit of their own end on what they wait for or at the journeys' one limit.
  context.setDefaultTimeout(UI_MS);
  // A wait that fails says where its page was and what it showed (a persistent profile opens on a page of its own).
  reportFailedWaits(context.pages()[0] ?? (await context.newPage()));
  return {
    context,
    blocked: watchBlocked(context),
    close: async () => {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

/** Calls `report` with each report of a load or an action that the page's content security policy refused. */
function onPolicyRefusal(page, report) {
  page.on('console', (message) => {
    if (message.type() === 'error' && message.text().includes('Content Security Policy')) report(message.text());
  });
}

/** What the page's content security policy refused, from now on, in order. */
export function policyRefusals(page) {
  const refused = [];
  onPolicyRefusal(page, (text) => refused.push(text));
  return refused;
}

/** The page's uncaught exceptions and its policy's refusals, from now on, in order. */
export function pageErrors(page) {
  const errors = [];
  page.on('pageerror', (error) => errors.push(error));
  onPolicyRefusal(page, (text) => errors.push(text));
  return errors;
}

export function artifactsDir() {
  const dir = new URL('./artifacts/', import.meta.url).pathname;
  mkdirSync(dir, { recursive: true });
  return dir;
}
