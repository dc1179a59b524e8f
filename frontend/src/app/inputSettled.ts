// Keys typed just before the desktop window's close button is pressed may still be on their way
// to the page: the window hands the page its keys one at a time, each after the last was handled,
// while the close reaches the page at once, and a busy window may hold the rest back for seconds.
// Before the close stores what is pending, the page waits until it has seen as many key presses
// as the window says it handed over, and no key has arrived for a moment.

/** How long no key or text input must have arrived before the typing counts as delivered. */
const QUIET_MS = 150;
/** The longest wait once every key handed over has arrived: a key held down must not keep the window open. */
const LONGEST_MS = 2000;
/** The longest wait for keys handed over that have not arrived: the window closes without them. */
const UNARRIVED_MS = 6000;

const INPUT_EVENTS = ['keydown', 'keyup', 'beforeinput', 'input', 'compositionend'] as const;

let lastInputAt = -Infinity;
const noteInput = () => {
  lastInputAt = performance.now();
};
/** Key presses from the keyboard (not from scripts) since the page loaded. */
let keysSeen = 0;
const countKey = (event: KeyboardEvent) => {
  if (event.isTrusted) keysSeen += 1;
};

/**
 * Notes when each key and text input arrives and when the page has handled it (the window sees
 * an event first and last, around the page's own handlers). Returns the removal.
 */
export function watchInput(): () => void {
  window.addEventListener('keydown', countKey, true);
  for (const type of INPUT_EVENTS) {
    window.addEventListener(type, noteInput, true);
    window.addEventListener(type, noteInput);
  }
  return () => {
    window.removeEventListener('keydown', countKey, true);
    for (const type of INPUT_EVENTS) {
      window.removeEventListener(type, noteInput, true);
      window.removeEventListener(type, noteInput);
    }
  };
}

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

/**
 * Resolves once the page has seen `keysHanded` key presses (the window's count; none where
 * there is no window) and no input has arrived for a moment, or after the longest wait.
 */
export async function untilInputSettles(keysHanded = 0): Promise<void> {
  const start = performance.now();
  for (;;) {
    const now = performance.now();
    const quietFor = now - lastInputAt;
    const arrived = keysSeen >= keysHanded;
    if (arrived && quietFor >= QUIET_MS && now - start >= QUIET_MS) return;
    if (now - start >= (arrived ? LONGEST_MS : UNARRIVED_MS)) return;
    await sleep(Math.max(QUIET_MS - quietFor, QUIET_MS - (now - start), 10));
  }
}
