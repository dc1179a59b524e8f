import { useEffect, useState } from 'react';

// Each picture clip's face is a video element, and making one is costly: a timeline that comes
// into view (opening, zooming out, scrolling) would stall its first frame making dozens at once.
// The faces are made a few per frame instead, after the blocks themselves have been drawn.

const PER_FRAME = 6;
const waiting: (() => void)[] = [];
let scheduled = false;

function drain() {
  scheduled = false;
  for (const show of waiting.splice(0, PER_FRAME)) show();
  schedule();
}

function schedule() {
  if (scheduled || waiting.length === 0) return;
  scheduled = true;
  requestAnimationFrame(drain);
}

/** Queues `show` for a coming frame; the returned function takes it back out. */
function queueFace(show: () => void): () => void {
  waiting.push(show);
  schedule();
  return () => {
    const at = waiting.indexOf(show);
    if (at >= 0) waiting.splice(at, 1);
  };
}

/** False until this face's turn has come. */
export function useQueuedFace(): boolean {
  const [ready, setReady] = useState(false);
  useEffect(() => queueFace(() => setReady(true)), []);
  return ready;
}
