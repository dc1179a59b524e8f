import { clipEnd, visibleLength } from './timelineModel';
import type { EditClip } from '../../bridge/types';

/** Snapping reaches this many pixels on screen, whatever the zoom. */
const SNAP_PX = 8;
/** Gaps this much shorter than a clip still take it (rounding of stored times). */
const FIT_SLACK_S = 0.001;

/** The snapping distance in seconds at a zoom in pixels per second. */
export function snapThreshold(zoom: number): number {
  return SNAP_PX / zoom;
}

/** The other clips of a track, in clip-list order. */
export function clipsOnTrack(clips: readonly EditClip[], track: number, exceptId?: string): EditClip[] {
  return clips.filter((c) => c.track === track && c.id !== exceptId);
}

/** What a clip dragged on a track snaps to: 0, the playhead, then the other clips' edges. */
export function snapCandidates(others: readonly EditClip[], playhead: number): number[] {
  const candidates = [0, playhead];
  for (const clip of others) candidates.push(clip.start_s, clipEnd(clip));
  return candidates;
}

/** t moved onto the nearest candidate closer than the threshold; the earlier candidate wins a tie. */
export function snapTime(t: number, candidates: readonly number[], zoom: number): number {
  const threshold = snapThreshold(zoom);
  let best = t;
  let bestDistance = threshold;
  for (const candidate of candidates) {
    const distance = Math.abs(t - candidate);
    if (distance < bestDistance) {
      best = candidate;
      bestDistance = distance;
    }
  }
  return best;
}

/**
 * The start nearest to `desired` where a clip of `length` fits among `others` (one track's clips
 * without the placed one) without overlapping any; never below 0.
 */
export function placeClip(others: readonly EditClip[], desired: number, length: number): number {
  const intervals = others.map((c) => ({ start: c.start_s, end: c.start_s + visibleLength(c) }));
  intervals.sort((a, b) => a.start - b.start);
  const ranges: { from: number; to: number }[] = [];
  let cursor = 0;
  for (const { start, end } of intervals) {
    if (start - cursor >= length - FIT_SLACK_S) ranges.push({ from: cursor, to: Math.max(cursor, start - length) });
    cursor = Math.max(cursor, end);
  }
  ranges.push({ from: cursor, to: Infinity });

  let best = desired;
  let bestDistance = Infinity;
  for (const { from, to } of ranges) {
    const clamped = Math.min(Math.max(desired, from), to);
    const distance = Math.abs(clamped - desired);
    if (distance < bestDistance) {
      best = clamped;
      bestDistance = distance;
    }
  }
  return Math.max(0, best);
}
