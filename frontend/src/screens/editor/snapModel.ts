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

/** What a clip snaps to on a track besides 0 and the playhead: the others' starts and ends, ascending. */
export function trackEdges(others: readonly EditClip[]): number[] {
  const edges: number[] = [];
  for (const clip of others) edges.push(clip.start_s, clipEnd(clip));
  return edges.sort((a, b) => a - b);
}

/**
 * t moved onto the nearest of 0, the playhead and the ascending `edges` closer than the
 * threshold; the earlier candidate wins a tie. The edges are searched by halving, so a drag over
 * a crowded track costs the same as over an empty one.
 */
export function snapTime(t: number, edges: readonly number[], playhead: number, zoom: number): number {
  let low = 0;
  let high = edges.length;
  while (low < high) {
    const mid = (low + high) >> 1;
    if (edges[mid] < t) low = mid + 1;
    else high = mid;
  }
  let best = t;
  let bestDistance = snapThreshold(zoom);
  for (const candidate of [0, playhead, edges[low - 1], edges[low]]) {
    if (candidate === undefined) continue;
    const distance = Math.abs(t - candidate);
    if (distance < bestDistance) {
      best = candidate;
      bestDistance = distance;
    }
  }
  return best;
}

/** A span of starts where a clip fits on a track without overlapping its other clips. */
export interface FitRange {
  from: number;
  to: number;
}

/** Where a clip of `length` fits among `others` (one track's clips without the placed one), in order. */
export function fitRanges(others: readonly EditClip[], length: number): FitRange[] {
  const intervals = others.map((c) => ({ start: c.start_s, end: c.start_s + visibleLength(c) }));
  intervals.sort((a, b) => a.start - b.start);
  const ranges: FitRange[] = [];
  let cursor = 0;
  for (const { start, end } of intervals) {
    if (start - cursor >= length - FIT_SLACK_S) ranges.push({ from: cursor, to: Math.max(cursor, start - length) });
    cursor = Math.max(cursor, end);
  }
  ranges.push({ from: cursor, to: Infinity });
  return ranges;
}

/** The start in `ranges` nearest to `desired` (the earlier on a tie); never below 0. */
export function nearestFit(ranges: readonly FitRange[], desired: number): number {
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

/**
 * The start nearest to `desired` where a clip of `length` fits among `others` (one track's clips
 * without the placed one) without overlapping any; never below 0.
 */
export function placeClip(others: readonly EditClip[], desired: number, length: number): number {
  return nearestFit(fitRanges(others, length), desired);
}
