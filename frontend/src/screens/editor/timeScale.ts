import type { CSSProperties } from 'react';

// Places on the track area are seconds times the zoom, and the zoom is one CSS variable on the
// timeline content: zooming changes that one value, and no clip block, tick or marker is drawn
// anew for it.

/** The style that sets the zoom, in pixels per second, for everything inside. */
export function zoomScale(zoom: number): CSSProperties {
  return { '--px-per-s': `${zoom}px` } as CSSProperties;
}

/** The CSS length `seconds` into the timeline, moved by `shiftPx`. */
export function atTime(seconds: number, shiftPx = 0): string {
  return shiftPx === 0 ? `calc(${seconds} * var(--px-per-s))` : `calc(${seconds} * var(--px-per-s) + ${shiftPx}px)`;
}

/** The CSS width of `seconds`, never below `minPx`. */
export function spanOf(seconds: number, minPx: number): string {
  return `max(${minPx}px, ${atTime(seconds)})`;
}
