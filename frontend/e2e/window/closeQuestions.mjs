// What the window's close asks beyond unsaved edits, driven as a person does: a video exported
// from the timeline editor's own dialog, the window closed during it, and typing the store
// cannot take. The ffmpeg the window starts is looked for in the process table.
import { mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

/** The ffmpeg processes whose command line names a file in `dir` (their process ids). */
export function ffmpegWritingIn(dir) {
  const found = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    let args;
    try {
      args = readFileSync(join('/proc', entry, 'cmdline'), 'latin1').split('\0');
    } catch {
      continue; // ended meanwhile
    }
    if (args[0]?.endsWith('ffmpeg') && args.some((arg) => arg.startsWith(`${dir}/`))) found.push(Number(entry));
  }
  return found;
}

/** Resolves once `check()` holds, asking every 100 ms; fails naming `what` after `ms`. */
export async function until(check, what, ms) {
  const deadline = Date.now() + ms;
  while (!(await check())) {
    if (Date.now() > deadline) throw new Error(`${what}: not within ${ms} ms`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

/**
 * Lays the project's timeline out so that its render at 1080P takes about `seconds` of the
 * video: its first clip held for that long.
 */
export async function timelineOf(invoke, projectId, seconds) {
  const { clips, tracks } = await invoke('edit_get', { projectId });
  const [first] = clips;
  const clip = {
    take_id: first.take_id,
    file_path: first.file_path,
    track: first.track,
    start_s: 0,
    in_s: 0,
    out_s: seconds,
    transition: 'none',
    transition_dur: 0,
  };
  await invoke('edit_save', { projectId, clips: [clip], tracks });
}

// In the page: begins a render of the project's timeline to `destPath` through the window's own
// channel, as the editor's export does, without waiting for it: the call answers only at its end.
export function startExportInPage({ projectId, destPath, height }) {
  void fetch('ipc://localhost/edit_export', { method: 'POST', body: JSON.stringify({ projectId, destPath, height }) }).catch(() => {});
  return null;
}

// In the page: the button whose words are one of `names` (each language's), inside `within`,
// when it takes a press (not disabled, nor settling: a question just put takes no press for a
// moment): pressed unless `press` is false, its centre given in the page's coordinates. Null
// when there is none to press.
export function pressButtonInPage({ names, within = 'body', press = true }) {
  const button = [...document.querySelectorAll(`${within} button`)].find((b) => names.includes(b.textContent.trim()));
  if (!button || button.disabled || button.closest('[aria-disabled=true]')) return null;
  const box = button.getBoundingClientRect();
  if (press) button.click();
  return { x: box.left + box.width / 2, y: box.top + box.height / 2 };
}

// In the page: types `char` `count` times at the end of the textarea `selector` as a keyboard
// does, made in the page (a text that long would not pass through the inspector).
export function typeRepeatedInPage({ selector, char, count }) {
  const field = document.querySelector(selector);
  if (!(field instanceof HTMLTextAreaElement)) return false;
  field.focus();
  field.setSelectionRange(field.value.length, field.value.length);
  return document.execCommand('insertText', false, char.repeat(count));
}

// In the page: the text of every open dialog, the one on top last.
export function dialogsInPage() {
  return [...document.querySelectorAll('[role=dialog]')].map((d) => d.textContent);
}

// In the page: whether a press at the centre of each button of the dialog whose text matches
// `pattern` (a RegExp source) reaches that button, as it does only on the question on top.
export function pressesReachInPage({ pattern }) {
  const dialog = [...document.querySelectorAll('[role=dialog]')].find((d) => new RegExp(pattern).test(d.textContent));
  const buttons = [...(dialog?.querySelectorAll('button') ?? [])];
  return (
    buttons.length > 0 &&
    buttons.every((button) => {
      const box = button.getBoundingClientRect();
      return document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2)?.closest('button') === button;
    })
  );
}

// In the page: moves the keyboard's focus to the button named by one of `names` inside
// `within`, as the Tab key does.
export function focusButtonInPage({ names, within }) {
  const button = [...document.querySelectorAll(`${within} button`)].find((b) => names.includes(b.textContent.trim()));
  button?.focus();
  return button !== undefined && document.activeElement === button;
}

/** Presses "Export video" in the timeline editor, picks 1080P and starts the render from its dialog. */
export async function exportAt1080(page) {
  const pressed = (names, within) => page.evaluate(pressButtonInPage, { names, within });
  await until(() => pressed(['导出视频', 'Export video']), 'the editor’s export button', 30_000);
  await until(() => pressed(['1080P'], '[role=dialog]'), 'the 1080P choice', 10_000);
  // The dialog's own button, once the folder (the downloads folder) is filled in.
  await until(() => pressed(['导出视频', 'Export video'], '[role=dialog]'), 'the dialog’s export button', 10_000);
}

/** Resolves once a dialog whose text matches `pattern` shows; returns its text. */
export async function dialogShowing(page, pattern, what, ms = 30_000) {
  let text;
  await until(
    async () => {
      text = (await page.evaluate(dialogsInPage)).find((t) => pattern.test(t));
      return text !== undefined;
    },
    what,
    ms,
  );
  return text;
}

/**
 * An environment whose downloads folder (where the export dialog saves by default) is a folder
 * of its own under `root`, made here: {env, downloads}.
 */
export function savingIn(root) {
  const downloads = join(root, 'downloads');
  const config = join(root, 'config');
  mkdirSync(downloads, { recursive: true });
  mkdirSync(config, { recursive: true });
  writeFileSync(join(config, 'user-dirs.dirs'), `XDG_DOWNLOAD_DIR="${downloads}"\n`);
  return { env: { XDG_CONFIG_HOME: config }, downloads };
}

// In the page: whether the textarea `selector`, given the focus (a long text is whole in its
// field only then), holds `start` followed by `char` `count` times; compared in the page, as a
// text that long would not pass back through the inspector.
export function holdsRepeatedInPage({ selector, start, char, count }) {
  const field = document.querySelector(selector);
  if (!(field instanceof HTMLTextAreaElement)) return false;
  field.focus();
  return field.value === `${start}${char.repeat(count)}`;
}
