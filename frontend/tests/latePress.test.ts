import { afterEach, describe, expect, it, vi } from 'vitest';
import { once, REPEAT_MS } from '../src/bridge/onceCommands';

// A busy page handles a press late: a double click's second press may be handled after the first
// press's run has answered, well after the two presses were made. Whether it is the same wish is
// judged by when each press was made (its event's time stamp), never by when it was handled.

afterEach(() => vi.useRealTimers());

/** A press as the browser stamps it when it is made; handled (dispatched) whenever the test says. */
type Press = () => Event;
const click =
  (detail: number): Press =>
  () =>
    new MouseEvent('click', { bubbles: true, detail });
const enter: Press = () => new KeyboardEvent('keydown', { bubbles: true, key: 'Enter' });

describe('a press handled after the first run answered', () => {
  it.each([
    { what: 'the second click of a double click', first: click(1), second: click(2), apart: 120, sends: 1 },
    { what: 'Enter pressed again at once', first: enter, second: enter, apart: 120, sends: 1 },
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
    button.addEventListener('keydown', () => void once(command, { id: 't1' }, async () => (sent += 1)));
    try {
      button.dispatchEvent(first());
      vi.advanceTimersByTime(apart);
      const late = second();
      // The first run answers, and the page stays busy long past the double-click time.
      await new Promise((resolve) => setTimeout(resolve, 0));
      vi.advanceTimersByTime(REPEAT_MS * 4);
      button.dispatchEvent(late);
      await new Promise((resolve) => setTimeout(resolve, 0));
      expect(sent).toBe(sends);
    } finally {
      button.remove();
      // The next case's first press starts a wish of its own.
      vi.advanceTimersByTime(REPEAT_MS * 4);
    }
  });
});
