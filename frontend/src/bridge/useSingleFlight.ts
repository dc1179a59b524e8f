import { useCallback, useLayoutEffect, useRef } from 'react';

/**
 * A call that starts at most once at a time: a second click can arrive before the busy state
 * has disabled its button, and must not send a second (possibly paid) call.
 */
export function useSingleFlight<A extends unknown[], R>(run: (...args: A) => Promise<R>): (...args: A) => Promise<R | undefined> {
  const busy = useRef(false);
  const latest = useRef(run);
  useLayoutEffect(() => {
    latest.current = run;
  });
  return useCallback((...args: A) => {
    if (busy.current) return Promise.resolve(undefined);
    busy.current = true;
    return latest.current(...args).finally(() => {
      busy.current = false;
    });
  }, []);
}
