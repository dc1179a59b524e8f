// Keys typed just before the desktop window's close button is pressed may still be on their way
// to the page: the window hands the page its keys one at a time, each after the last was handled,
// while the close reaches the page at once, and a busy window may hold the rest back for seconds.
// Before the close stores what is pending, the page waits until it has seen as many key presses
// as the window says it handed over, and no key has arrived for a moment.

import { pause } from '../lib/pause';

/** How long no key or text input must have arrived before the typing counts as delivered. */
const QUIET_MS = 150;
/** The longest wait once every key handed over has arrived: a key held down must not keep the window open. */
const LONGEST_MS = 2000;
/**
 * While keys handed over have not arrived: how long the page waits for the next one. A machine
 * busy with renders hands them over slowly and may hold one back for seconds; keys that will
 * never arrive stop the wait once none has come for this long.
 */
const UNARRIVED_IDLE_MS = 8000;
/** The longest wait for keys handed over, however slowly they arrive: the window closes without the rest. */
const UNARRIVED_MS = 12000;

declare global {
  interface Window {
    /** Key presses from the keyboard since the page's first script ran (`countKeysSeen`). */
    __velmoraKeysSeen?: number;
  }
}

/**
 * Counts the key presses from the keyboard (not from scripts) the page receives from now on.
 * Run by the page's first script, long before the program has loaded: the window counts every
 * key it hands the page from the start of its document, and keys typed while the program still
 * loads would otherwise be counted by the window alone, every later close waiting for them in vain.
 */
export function countKeysSeen() {
  window.__velmoraKeysSeen = 0;
  window.addEventListener(
    'keydown',
    (event) => {
      if (event.isTrusted) window.__velmoraKeysSeen = (window.__velmoraKeysSeen ?? 0) + 1;
    },
    true,
  );
}

const INPUT_EVENTS = ['keydown', 'keyup', 'beforeinput', 'input', 'compositionend'] as const;

let lastInputAt = -Infinity;
const noteInput = () => {
  lastInputAt = performance.now();
};
/**
 * Notes when each key and text input arrives and when the page has handled it (the window sees
 * an event first and last, around the page's own handlers). Returns the removal.
 */
export function watchInput(): () => void {
  for (const type of INPUT_EVENTS) {
    window.addEventListener(type, noteInput, true);
    window.addEventListener(type, noteInput);
  }
  return () => {
    for (const type of INPUT_EVENTS) {
      window.removeEventListener(type, noteInput, true);
      window.removeEventListener(type, noteInput);
    }
  };
}

/**
 * Resolves once the page has seen `keysHanded` key presses (the window's count; none where
 * there is no window) and no input has arrived for a moment, or after the longest wait.
 */
export async function untilInputSettles(keysHanded = 0): Promise<void> {
  const start = performance.now();
  let arrivedAt: number | undefined;
  for (;;) {
    const now = performance.now();
    const quietFor = now - lastInputAt;
    if (arrivedAt === undefined && (window.__velmoraKeysSeen ?? 0) >= keysHanded) arrivedAt = now;
    if (arrivedAt !== undefined) {
      if (quietFor >= QUIET_MS && now - start >= QUIET_MS) return;
      if (now - arrivedAt >= LONGEST_MS) return;
    } else if (now - start >= UNARRIVED_MS || now - Math.max(start, lastInputAt) >= UNARRIVED_IDLE_MS) {
      return;
    }
    await pause(Math.max(QUIET_MS - quietFor, QUIET_MS - (now - start), 10));
  }
}
