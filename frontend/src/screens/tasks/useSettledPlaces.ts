import { useCallback, useLayoutEffect, useRef, type MouseEvent } from 'react';
import { eventClock, SETTLE_MS } from '../../ui';

/**
 * A place of the list that shows another row than a moment ago (a task came above it, or held
 * rows were let go) takes no press for SETTLE_MS, judged by when the press was made: a press made
 * then was aimed at the row that was there. A list filled from empty settles nothing, since
 * nothing was there to aim at. `ids` are the rows' ids in their places.
 */
export function useSettledPlaces(ids: readonly string[]) {
  const before = useRef<readonly string[]>([]);
  const changedAt = useRef<number[]>([]);
  useLayoutEffect(() => {
    const was = before.current;
    if (was.length > 0) {
      const now = eventClock();
      ids.forEach((id, place) => {
        if (was[place] !== id) changedAt.current[place] = now;
      });
    }
    before.current = ids;
  });
  /** The list's click capture: stops a press on a place still settling before the row's own handlers. */
  return useCallback((event: MouseEvent<HTMLElement>) => {
    const row = (event.target as Element).closest('li');
    const place = row ? [...event.currentTarget.children].indexOf(row) : -1;
    const since = changedAt.current[place];
    if (since === undefined || event.timeStamp >= since + SETTLE_MS) return;
    event.preventDefault();
    event.stopPropagation();
  }, []);
}
