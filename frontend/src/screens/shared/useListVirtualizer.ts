import { useEffect, useLayoutEffect, useState, type CSSProperties, type RefObject } from 'react';
import { useVirtualizer } from '@tanstack/react-virtual';

export interface ListVirtualizerOptions {
  count: number;
  getScrollElement: () => HTMLElement | null;
  estimateSize: (index: number) => number;
  overscan: number;
  getItemKey?: (index: number) => string | number;
  /** Space after the last item that the list's box leaves out (the gap that items carry below them). */
  trailingGap?: number;
}

/**
 * A virtualizer for a list that starts partway down the pane it scrolls in. The list's distance
 * from the pane's top is measured once, as `offset`: a row is placed at `row.start - offset`.
 * `style` gives the list's box the rows' whole height and keeps a flex parent from shrinking it:
 * a shrunk box would let its absolutely placed rows spill over whatever follows the list.
 */
export function useListVirtualizer(list: RefObject<HTMLElement | null>, { trailingGap = 0, ...options }: ListVirtualizerOptions) {
  const [offset, setOffset] = useState(0);
  useLayoutEffect(() => setOffset(list.current?.offsetTop ?? 0), [list]);
  // A pane that encloses the list attaches its ref after the list's layout effects have run, so a
  // list drawn at once (from cached data) would never find its pane and stay empty: one more
  // render after mount lets the virtualizer find it.
  const [, setMounted] = useState(false);
  useEffect(() => setMounted(true), []);
  // Not compiled by the React Compiler; the virtualizer renders its list again itself.
  // eslint-disable-next-line react-hooks/incompatible-library
  const virtualizer = useVirtualizer({ ...options, scrollMargin: offset });
  const style: CSSProperties = { position: 'relative', flexShrink: 0, height: Math.max(0, virtualizer.getTotalSize() - trailingGap) };
  return { virtualizer, offset, style };
}
