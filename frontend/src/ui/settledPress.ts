import { useCallback, useLayoutEffect, useRef, type MouseEvent } from 'react';

/**
 * How long a control that took another action's place under the pointer (or the keyboard's
 * focus) refuses presses: longer than the slowest double click, so its second press, aimed at
 * the action that was there, never reaches the one that replaced it.
 */
export const SETTLE_MS = 500;

let pointer: { x: number; y: number } | undefined;

if (typeof document !== 'undefined') {
  const track = (event: PointerEvent) => {
    pointer = { x: event.clientX, y: event.clientY };
  };
  document.addEventListener('pointermove', track, { capture: true, passive: true });
  document.addEventListener('pointerdown', track, { capture: true, passive: true });
}

/**
 * Now, on the clock that stamps input events: a press is judged by when it was made, so one made
 * during the settle still counts as such when a busy page only gets to it afterwards.
 */
export const eventClock = () => new Event('settle').timeStamp;

function underPointer(element: Element): boolean {
  if (!pointer) return false;
  const box = element.getBoundingClientRect();
  return (
    box.width > 0 && box.height > 0 && pointer.x >= box.left && pointer.x < box.right && pointer.y >= box.top && pointer.y < box.bottom
  );
}

export interface SettledPress<E extends HTMLElement> {
  ref: (element: E | null) => void;
  /** Stops a press that lands while the control settles, before its own click handler. */
  onClickCapture: (event: MouseEvent<E>) => void;
}

/**
 * For a control whose action changes in place (cancel that becomes retry, start that becomes
 * stop), or a question put where another was: when it appears, or `action` changes, under the
 * pointer or holding the focus, it takes no press (on it or anything inside it) for SETTLE_MS
 * and says so with aria-disabled. Elsewhere a press needs the pointer to move there first,
 * which is a fresh wish. `action` undefined: no settling.
 */
export function useSettledPress<E extends HTMLElement>(action: string | undefined): SettledPress<E> {
  const shown = useRef<E | null>(null);
  const ref = useCallback((element: E | null) => {
    shown.current = element;
  }, []);
  const until = useRef(0);
  useLayoutEffect(() => {
    const element = shown.current;
    if (action === undefined || !element) return;
    if (!underPointer(element) && !element.contains(document.activeElement)) return;
    until.current = eventClock() + SETTLE_MS;
    // An attribute of its own, outside React's props: the settling needs no render.
    element.setAttribute('aria-disabled', 'true');
    let timer: ReturnType<typeof setTimeout>;
    // Said settled only once a press made now would be taken; `until` itself stays, since a
    // press made before it is refused whenever it is handled.
    const release = () => {
      const left = until.current - eventClock();
      if (left > 0) timer = setTimeout(release, left);
      else element.removeAttribute('aria-disabled');
    };
    timer = setTimeout(release, SETTLE_MS);
    return () => {
      clearTimeout(timer);
      element.removeAttribute('aria-disabled');
    };
  }, [action]);
  const onClickCapture = useCallback((event: MouseEvent<E>) => {
    if (event.timeStamp >= until.current) return;
    event.preventDefault();
    event.stopPropagation();
  }, []);
  return { ref, onClickCapture };
}
