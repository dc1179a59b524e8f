import { useLayoutEffect, useState, type RefObject } from 'react';
import { useVirtualizer } from '@tanstack/react-virtual';

export interface ListVirtualizerOptions {
  count: number;
  getScrollElement: () => HTMLElement | null;
  estimateSize: (index: number) => number;
  overscan: number;
  getItemKey?: (index: number) => string | number;
}

/**
 * A virtualizer for a list that starts partway down the pane it scrolls in. The list's distance
 * from the pane's top is measured once, as `offset`: a row is placed at `row.start - offset`.
 */
export function useListVirtualizer(list: RefObject<HTMLElement | null>, options: ListVirtualizerOptions) {
  const [offset, setOffset] = useState(0);
  useLayoutEffect(() => setOffset(list.current?.offsetTop ?? 0), [list]);
  // Not compiled by the React Compiler; the virtualizer renders its list again itself.
  // eslint-disable-next-line react-hooks/incompatible-library
  const virtualizer = useVirtualizer({ ...options, scrollMargin: offset });
  return { virtualizer, offset };
}
