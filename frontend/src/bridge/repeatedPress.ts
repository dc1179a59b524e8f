import { isRepeatClick } from '../lib/repeatClick';

/**
 * Whether the input event being handled right now (and the work it starts before the page
 * next yields) is the second press of one wish: the second click of a double click, a held
 * key's repeat, or Enter or Space pressed again on the same element a moment after the first.
 */
export function isRepeatedPress(): boolean {
  return repeating;
}

/** How soon a second press of Enter or Space on the same element counts as the same wish. */
export const PRESS_REPEAT_MS = 500;

let repeating = false;
let lastKey: { key: string; target: EventTarget | null; at: number } | undefined;

function mark(repeated: boolean): void {
  if (!repeated) return;
  repeating = true;
  // The handlers and the calls they start run before this timer; the next input is judged anew.
  setTimeout(() => {
    repeating = false;
  }, 0);
}

function onKey(event: KeyboardEvent): void {
  if (event.key !== 'Enter' && event.key !== ' ') return;
  const again =
    lastKey !== undefined && lastKey.key === event.key && lastKey.target === event.target && event.timeStamp - lastKey.at < PRESS_REPEAT_MS;
  lastKey = { key: event.key, target: event.target, at: event.timeStamp };
  mark(event.repeat || again);
}

if (typeof document !== 'undefined') {
  // Capture on the document: seen before any handler of the page, whatever stops the event later.
  document.addEventListener('click', (event) => mark(isRepeatClick(event)), { capture: true });
  document.addEventListener('keydown', onKey, { capture: true });
}
