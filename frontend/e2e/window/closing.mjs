// Closing the real window as a person does: its own close button (the GTK button in the
// window's top-left corner) pressed on the virtual display with xdotool, and what the window
// leaves behind read through `velmora invoke` once it has gone.
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { LOOPBACK_ENV, VELMORA_BIN } from '../processes.mjs';

const run = promisify(execFile);

// The close button's centre in window coordinates: a 12-pixel button 14 pixels in from the corner.
const CLOSE_BUTTON = { x: 20, y: 20 };

/** Presses the close button of the window titled "Velmora …" on `display`. */
export async function pressCloseButton(display) {
  const env = { ...process.env, DISPLAY: display };
  const { stdout } = await run('xdotool', ['search', '--onlyvisible', '--name', '^Velmora'], { env });
  const [window] = stdout.trim().split('\n');
  await run('xdotool', ['mousemove', '--window', window, String(CLOSE_BUTTON.x), String(CLOSE_BUTTON.y), 'click', '1'], { env });
}

/** A command run by its own `velmora invoke` over `dataDir` (no display: the command line). */
export async function invokeOffline(dataDir, command, args) {
  const env = { ...process.env, ...LOOPBACK_ENV, VELMORA_DATA_DIR: dataDir };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const { stdout } = await run(VELMORA_BIN, ['invoke', command, JSON.stringify(args)], { env });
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

/**
 * Types `text` with the keyboard into the focused field of the window titled "Velmora …" on
 * `display`, waits `pause` seconds after the last key, and presses the window's close button:
 * one xdotool run, so the pause is not stretched by starting another program.
 */
export async function typeThenClose(display, text, pause) {
  const env = { ...process.env, DISPLAY: display };
  const { stdout } = await run('xdotool', ['search', '--onlyvisible', '--name', '^Velmora'], { env });
  const [window] = stdout.trim().split('\n');
  await run(
    'xdotool',
    [
      ...['windowfocus', '--sync', window],
      ...['type', '--delay', '15', text],
      ...['sleep', String(pause)],
      ...['mousemove', '--window', window, String(CLOSE_BUTTON.x), String(CLOSE_BUTTON.y), 'click', '1'],
    ],
    { env },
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
