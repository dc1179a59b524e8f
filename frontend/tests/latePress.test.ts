import { afterEach, describe, expect, it, vi } from 'vitest';
import { once, REPEAT_MS } from '../src/bridge/onceCommands';

// A busy page handles a press late: a double click's second press may be handled after the first
// press's run has answered, well after the two presses were made. Whether it is the same wish is
// judged by when each press was made (its event's time stamp), never by when it was handled.

afterEach(() => vi.useRealTimers());

/**
 * A press as the browser stamps it when it is made: the events it is handled as, in moments
 * between which the page yields; handled (dispatched) whenever the test says.
 */
type Press = () => Event[][];
const click =
  (detail: number): Press =>
  () => [[new MouseEvent('click', { bubbles: true, detail })]];
/** A click made by a key (detail 0), as the browser makes it. */
const keyClick = () => new MouseEvent('click', { bubbles: true, detail: 0 });
/** Enter clicks a button as it goes down. */
const enter: Press = () => [[new KeyboardEvent('keydown', { bubbles: true, key: 'Enter' }), keyClick()]];
/** Space clicks a button at its key-up, after the page handled its going down. */
const space: Press = () => [
  [new KeyboardEvent('keydown', { bubbles: true, key: ' ' })],
  [new KeyboardEvent('keyup', { bubbles: true, key: ' ' }), keyClick()],
];

const yieldToPage = () => new Promise((resolve) => setTimeout(resolve, 0));

async function handle(target: EventTarget, moments: Event[][]): Promise<void> {
  for (const [at, events] of moments.entries()) {
    if (at > 0) await yieldToPage();
    for (const event of events) target.dispatchEvent(event);
  }
}

describe('a press handled after the first run answered', () => {
  it.each([
    { what: 'the second click of a double click', first: click(1), second: click(2), apart: 120, sends: 1 },
    { what: 'Enter pressed again at once', first: enter, second: enter, apart: 120, sends: 1 },
    { what: 'Space pressed again at once', first: space, second: space, apart: 120, sends: 1 },
    { what: 'Space pressed again after the double-click time', first: space, second: space, apart: REPEAT_MS + 100, sends: 2 },
    { what: 'a second click made after the double-click time', first: click(1), second: click(2), apart: REPEAT_MS + 100, sends: 2 },
    { what: 'a new single click', first: click(1), second: click(1), apart: 120, sends: 2 },
  ])('$what: sent $sends time(s)', async ({ first, second, apart, sends }) => {
    // The page's clocks move only as the test says: the presses lie exactly `apart` from each other.
    vi.useFakeTimers({ toFake: ['Date', 'performance'] });
    const button = document.createElement('button');
    document.body.append(button);
    let sent = 0;
    const command = 'task_retry';
    button.addEventListener('click', () => void once(command, { id: 't1' }, async () => (sent += 1)));
    try {
      await handle(button, first());
      vi.advanceTimersByTime(apart);
      const late = second();
      // The first run answers, and the page stays busy long past the double-click time.
      await yieldToPage();
      vi.advanceTimersByTime(REPEAT_MS * 4);
      await handle(button, late);
      await yieldToPage();
      expect(sent).toBe(sends);
    } finally {
      button.remove();
      // The next case's first press starts a wish of its own.
      vi.advanceTimersByTime(REPEAT_MS * 4);
    }
  });
});
