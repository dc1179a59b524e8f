// Closing the real window as a person does: its own close button (the GTK button in the
// window's top-left corner) pressed on the virtual display with xdotool, and what the window
// leaves behind read through `velmora invoke` once it has gone. Every outside program here has
// a time limit, so a window that stops answering fails the walk instead of holding it.
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { LOOPBACK_ENV, VELMORA_BIN } from '../processes.mjs';
import { pressButtonInPage, until } from './closeQuestions.mjs';

const run = promisify(execFile);

/** xdotool's commands for a click at `point` of the window `%1` (window coordinates, which the page's are: it fills the window). */
const clickAt = ({ x, y }) => ['mousemove', '--window', '%1', String(Math.round(x)), String(Math.round(y)), 'click', '1'];
// The close button's centre in window coordinates: a 12-pixel button 14 pixels in from the corner.
const PRESS_CLOSE = clickAt({ x: 20, y: 20 });
/** How long one xdotool run or one `velmora invoke` may take. */
const PROGRAM_MS = 30_000;

/** Runs `program` with a time limit; the failure names what was being done. */
async function runBounded(program, args, env, what) {
  try {
    return await run(program, args, { env, timeout: PROGRAM_MS, killSignal: 'SIGKILL' });
  } catch (err) {
    const reason = err.killed ? `did not finish within ${PROGRAM_MS} ms` : `failed: ${err.stderr || err.message}`;
    throw new Error(`${what}: ${program} ${reason}`, { cause: err });
  }
}

/**
 * One xdotool run on `display` whose commands act on the window titled "Velmora …" (found
 * first, so `%1` names it).
 */
function onWindow(display, commands, what) {
  const args = ['search', '--sync', '--onlyvisible', '--limit', '1', '--name', '^Velmora', ...commands];
  return runBounded('xdotool', args, { ...process.env, DISPLAY: display }, what);
}

/** Presses the close button of the window titled "Velmora …" on `display`. */
export async function pressCloseButton(display) {
  await onWindow(display, PRESS_CLOSE, 'pressing the close button');
}

/**
 * Presses the page's button named by one of `names` inside `within` with the pointer on
 * `display`, as a person does, once it takes presses: for a press that ends the window, whose
 * page may be gone before it could answer a press made from inside it.
 */
export async function pressOnScreen(display, page, { names, within }, what) {
  let centre;
  await until(async () => (centre = await page.evaluate(pressButtonInPage, { names, within, press: false })) !== null, what, PROGRAM_MS);
  await onWindow(display, clickAt(centre), what);
}

/** Presses `key` (an xdotool key name) on the window titled "Velmora …" on `display`, where the page's focus is. */
export async function pressKey(display, key) {
  await onWindow(display, ['windowfocus', '--sync', '%1', 'key', key], `pressing ${key}`);
}

/** A command run by its own `velmora invoke` over `dataDir` (no display: the command line). */
export async function invokeOffline(dataDir, command, args) {
  const env = { ...process.env, ...LOOPBACK_ENV, VELMORA_DATA_DIR: dataDir };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const { stdout } = await runBounded(VELMORA_BIN, ['invoke', command, JSON.stringify(args)], env, `velmora invoke ${command}`);
  return JSON.parse(stdout);
}

// In the page: types `text` at the end of the field `selector` as a keyboard does (an input
// event of the editing kind), leaving the field focused.
export function typeAtEndInPage({ selector, text }) {
  const field = document.querySelector(selector);
  if (!(field instanceof HTMLTextAreaElement)) return false;
  field.focus();
  field.setSelectionRange(field.value.length, field.value.length);
  return document.execCommand('insertText', false, text);
}

// In the page: the text of the open confirmation, or null.
export function confirmationInPage() {
  return document.querySelector('[role=dialog]')?.textContent ?? null;
}

// In the page: presses the button of the open confirmation named by one of `names` (its
// words in each language).
export function answerConfirmationInPage({ names }) {
  const button = [...document.querySelectorAll('[role=dialog] button')].find((b) => names.includes(b.textContent.trim()));
  button?.click();
  return button !== undefined;
}

// The key names xdotool presses for the characters a typed text may hold. `key` (unlike
// `type`, which takes every word after it as text) ends at the next command, so a whole
// typing-then-closing stays one run.
const keyOf = (char) => {
  if (char === ' ') return 'space';
  if (/^[a-z0-9]$/.test(char)) return char;
  throw new Error(`no key for ${JSON.stringify(char)}: type lower-case letters, digits and spaces`);
};

/**
 * Types `text` with the keyboard at the end of the focused field of the window titled
 * "Velmora …" on `display`, waits `pause` seconds after the last key, and presses the window's
 * close button: one xdotool run, so the pause is not stretched by starting another program.
 */
export async function typeThenClose(display, text, pause) {
  await onWindow(
    display,
    [
      ...['windowfocus', '--sync', '%1'],
      ...['key', '--delay', '15', 'ctrl+End', ...[...text].map(keyOf)],
      ...['sleep', String(pause)],
      ...PRESS_CLOSE,
    ],
    'typing, then pressing the close button',
  );
}

// In the page: focuses the field `selector` with the caret at its end, as a click there does.
export function focusAtEndInPage({ selector }) {
  const field = document.querySelector(selector);
  if (!(field instanceof HTMLTextAreaElement)) return false;
  field.focus();
  field.setSelectionRange(field.value.length, field.value.length);
  return document.activeElement === field;
}
