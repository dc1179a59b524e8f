import { useLayoutEffect, useState, type RefObject } from 'react';

/**
 * Whether a one-line bar (`bar`, hiding what overflows it) shows its buttons' labels: false once
 * they would overflow it (the buttons, in `buttons`, then show their icons alone, named as
 * before), true again when the bar has grown as wide as the labels needed.
 */
export function useLabelsFit(bar: RefObject<HTMLElement | null>, buttons: RefObject<HTMLElement | null>): boolean {
  const [fit, setFit] = useState(true);
  useLayoutEffect(() => {
    const outer = bar.current;
    const inner = buttons.current;
    if (!outer || !inner) return;
    let fits = true;
    let needed = 0;
    const check = () => {
      if (fits) needed = outer.scrollWidth;
      const next = needed <= outer.clientWidth;
      if (next === fits) return;
      fits = next;
      setFit(next);
    };
    check();
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(check);
    observer.observe(outer);
    observer.observe(inner);
    return () => observer.disconnect();
  }, [bar, buttons]);
  return fit;
}
