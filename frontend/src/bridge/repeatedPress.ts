import { isRepeatClick } from '../lib/repeatClick';

/**
 * Whether the input event being handled right now (and the work it starts before the page
 * next yields) is the second press of one wish: the second click of a double click, a held
 * key's repeat, or Enter or Space pressed again on the same element a moment after the first.
 */
export function isRepeatedPress(): boolean {
  return repeating;
}

/**
 * When the press being handled right now was made (its event's time stamp), undefined outside a
 * press's handling. A busy page may handle a press long after it was made: when it was made is
 * what tells two presses of one wish apart from two wishes.
 */
export function pressMadeAt(): number | undefined {
  return madeAt;
}

/** How soon a second press of Enter or Space on the same element counts as the same wish. */
export const PRESS_REPEAT_MS = 500;

let repeating = false;
let madeAt: number | undefined;
/** Presses seen so far: only the latest one's handling ends its marks. */
let presses = 0;
let lastKey: { key: string; target: EventTarget | null; at: number } | undefined;
/** Space as it went down, judged then: a button it presses clicks only at its key-up. */
let spaceDown: { target: EventTarget | null; at: number; repeated: boolean } | undefined;

function mark(event: Event, repeated: boolean, at = event.timeStamp): void {
  const press = ++presses;
  madeAt = at;
  repeating = repeated;
  // The handlers and the calls they start run before this timer; the next input is judged anew.
  setTimeout(() => {
    if (press !== presses) return;
    madeAt = undefined;
    repeating = false;
  }, 0);
}

function onKey(event: KeyboardEvent): void {
  if (event.key !== 'Enter' && event.key !== ' ') return;
  const again =
    lastKey !== undefined && lastKey.key === event.key && lastKey.target === event.target && event.timeStamp - lastKey.at < PRESS_REPEAT_MS;
  lastKey = { key: event.key, target: event.target, at: event.timeStamp };
  const repeated = event.repeat || again;
  // A held Space clicks once, as the press that first went down.
  if (event.key === ' ' && !(event.repeat && spaceDown?.target === event.target))
    spaceDown = { target: event.target, at: event.timeStamp, repeated };
  mark(event, repeated);
}

/**
 * Enter clicks a button as it goes down, inside its own marks; Space clicks at its key-up, long
 * after them: the key-up marks the press again as it was judged going down, when it was made.
 */
function onKeyUp(event: KeyboardEvent): void {
  if (event.key !== ' ') return;
  const down = spaceDown;
  spaceDown = undefined;
  if (down && down.target === event.target) mark(event, down.repeated, down.at);
}

if (typeof document !== 'undefined') {
  // Capture on the document: seen before any handler of the page, whatever stops the event later.
  // A click made by a key (detail 0) is that key's press, judged as it went down.
  document.addEventListener('click', (event) => void (event.detail > 0 && mark(event, isRepeatClick(event))), { capture: true });
  document.addEventListener('keydown', onKey, { capture: true });
  document.addEventListener('keyup', onKeyUp, { capture: true });
}
