import type { PointerEvent } from 'react';

// A pressed element keeps receiving the pointer's moves until release, wherever the pointer goes.

export function capturePointer(e: PointerEvent<Element>): void {
  e.currentTarget.setPointerCapture?.(e.pointerId);
}

export function releasePointer(e: PointerEvent<Element>): void {
  const target = e.target as Element;
  if (target.hasPointerCapture?.(e.pointerId)) target.releasePointerCapture(e.pointerId);
}
