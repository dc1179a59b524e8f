import { useState, type FocusEvent } from 'react';

/**
 * Rows keep their places while the pointer rests over the list or the keyboard works in it: a
 * task that comes meanwhile waits above them until the pointer leaves, the focus goes or the
 * director asks to see it, so a press aimed at a row lands on that row. `shown` is the page as it
 * would show now; the rows held are that page when the holding began. A click's focus does not
 * hold: the pointer that made it does, as long as it stays.
 */
export function useHeldRows<R>(page: number, shown: readonly R[]) {
  const [pointer, setPointer] = useState(false);
  const [keyboard, setKeyboard] = useState(false);
  const [held, setHeld] = useState<{ page: number; rows: readonly R[] } | null>(null);
  const holding = pointer || keyboard;
  // Held from when there are rows to aim at, and only on the page they were read for.
  if (holding && shown.length > 0 && held?.page !== page) setHeld({ page, rows: shown });
  if (!holding && held) setHeld(null);
  return {
    held: held?.page === page ? held.rows : null,
    /** Shows what came: the rows as they are now are the ones held. */
    show: () => setHeld({ page, rows: shown }),
    /** For the element around the list (and what tells of waiting rows). */
    listeners: {
      onPointerEnter: () => setPointer(true),
      onPointerLeave: () => setPointer(false),
      onFocus: (event: FocusEvent<HTMLElement>) => {
        if (event.target.matches(':focus-visible')) setKeyboard(true);
      },
      onBlur: (event: FocusEvent<HTMLElement>) => {
        if (!event.currentTarget.contains(event.relatedTarget as Node | null)) setKeyboard(false);
      },
    },
  };
}
