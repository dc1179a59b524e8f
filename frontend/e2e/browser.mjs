// Debian's Chromium, headless, driven by playwright-core; never a downloaded browser.
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { OFFLINE_FLAGS, watchBlocked } from './offline.mjs';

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
 * machine.
 */
export async function launchBrowser({ locale = 'zh-CN', offline = true } = {}) {
  const profile = mkdtempSync(join(tmpdir(), 'velmora-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    headless: true,
    args: offline ? [...FLAGS, ...OFFLINE_FLAGS] : FLAGS,
    locale,
    viewport: { width: 1280, height: 820 },
  });
  return {
    context,
    blocked: watchBlocked(context),
    close: async () => {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

/** The page's uncaught exceptions, from now on, in order. */
export function pageErrors(page) {
  const errors = [];
  page.on('pageerror', (error) => errors.push(error));
  return errors;
}

export function artifactsDir() {
  const dir = new URL('./artifacts/', import.meta.url).pathname;
  mkdirSync(dir, { recursive: true });
  return dir;
}
