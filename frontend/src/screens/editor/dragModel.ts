import { clipsOnTrack, placeClip, snapCandidates, snapTime } from './snapModel';
import { clipEnd, isOverlayKind, outPoint, ROW_HEIGHT, RULER_HEIGHT, updateClip, visibleLength } from './timelineModel';
import type { EditClip, EditTrack } from '../../bridge/types';

// Moving and trimming clips with the pointer. Every pointer move recomputes the clip from what
// was recorded at the press, so rounding never accumulates over a long drag.

/** A trimmed clip keeps at least this much of its source. */
const MIN_SOURCE_S = 0.2;
/** Clips that start this close before the trimmed one still count as after it. */
const EDGE_SLACK_S = 0.001;

export type DragMode = 'move' | 'left' | 'right';

export interface DragRecord {
  clipId: string;
  mode: DragMode;
  pointerX: number;
  start: number;
  inPoint: number;
  outPoint: number;
}

/** What a pointer move needs to know about the view. */
export interface DragView {
  zoom: number;
  playhead: number;
  /** The timeline content's top edge on screen (the ruler's top). */
  contentTop: number;
  /** Tracks in display order, one per row. */
  rows: readonly EditTrack[];
  locked: ReadonlySet<number>;
}

/** The drag a press starts; none on a locked track, whose clips only get selected. */
export function startDrag(clip: EditClip, mode: DragMode, pointerX: number, locked: ReadonlySet<number>): DragRecord | null {
  if (locked.has(clip.track)) return null;
  return { clipId: clip.id, mode, pointerX, start: clip.start_s, inPoint: clip.in_s, outPoint: outPoint(clip) };
}

/** The time under the pointer, following the scroll position; never below 0. */
export function pointerTime(pointerX: number, contentLeft: number, zoom: number): number {
  return Math.max(0, (pointerX - contentLeft) / zoom);
}

/** The row under the pointer; above or below the rows gives the top or bottom one. */
export function rowAt(pointerY: number, contentTop: number, rowCount: number): number {
  const row = Math.floor((pointerY - contentTop - RULER_HEIGHT) / ROW_HEIGHT);
  return Math.min(Math.max(row, 0), rowCount - 1);
}

/** The clip list after the pointer moved to (x, y) during `drag`. */
export function dragTo(clips: EditClip[], drag: DragRecord, x: number, y: number, view: DragView): EditClip[] {
  const clip = clips.find((c) => c.id === drag.clipId);
  if (!clip) return clips;
  const delta = (x - drag.pointerX) / view.zoom;
  if (drag.mode === 'move') {
    const track = moveTarget(clip, y, view);
    return updateClip(clips, clip.id, (c) => ({ ...c, track, start_s: movedStart(clips, clip, track, drag, delta, view) }));
  }
  const others = clipsOnTrack(clips, clip.track, clip.id);
  const candidates = snapCandidates(others, view.playhead);
  const snap = (t: number) => snapTime(t, candidates, view.zoom);
  const trimmed =
    drag.mode === 'right' ? { out_s: trimmedOut(clip, drag, delta, others, snap) } : trimmedStart(clip, drag, delta, others, snap);
  return updateClip(clips, clip.id, (c) => ({ ...c, ...trimmed }));
}

/** The track the pointer's row picks; a locked track never receives a clip, which then stays put. */
function moveTarget(clip: EditClip, y: number, view: DragView): number {
  if (view.rows.length === 0) return clip.track;
  const picked = view.rows[rowAt(y, view.contentTop, view.rows.length)].idx;
  return view.locked.has(picked) ? clip.track : picked;
}

function movedStart(clips: EditClip[], clip: EditClip, track: number, drag: DragRecord, delta: number, view: DragView): number {
  const length = visibleLength(clip);
  const others = clipsOnTrack(clips, track, clip.id);
  const candidates = snapCandidates(others, view.playhead);
  const desired = drag.start + delta;
  const startShift = snapTime(desired, candidates, view.zoom) - desired;
  const endShift = snapTime(desired + length, candidates, view.zoom) - (desired + length);
  return placeClip(others, desired + smallerSnap(startShift, endShift), length);
}

/**
 * Whichever edge snapped moves the clip; when both did, the smaller shift wins (the start on a
 * tie). An edge that found nothing to snap to must not outvote one that did.
 */
function smallerSnap(startShift: number, endShift: number): number {
  if (startShift === 0) return endShift;
  if (endShift === 0) return startShift;
  return Math.abs(startShift) <= Math.abs(endShift) ? startShift : endShift;
}

/**
 * The source length that bounds a right trim: clips backed by a file stop at its end; subtitle,
 * text and mosaic clips, and files whose length is unknown (0), are bounded only by the next clip.
 */
function sourceLimit(clip: EditClip): number {
  return isOverlayKind(clip.kind) || clip.src_duration <= 0 ? Infinity : clip.src_duration;
}

function trimmedOut(clip: EditClip, drag: DragRecord, delta: number, others: EditClip[], snap: (t: number) => number): number {
  const limit = sourceLimit(clip);
  let out = Math.min(limit, Math.max(drag.inPoint + MIN_SOURCE_S, drag.outPoint + delta));
  out = clip.in_s + (snap(clip.start_s + (out - clip.in_s)) - clip.start_s);
  const next = firstBy(
    others,
    (c) => c.start_s >= clip.start_s - EDGE_SLACK_S,
    (a, b) => a.start_s < b.start_s,
  );
  const most = next ? clip.in_s + (next.start_s - clip.start_s) : limit;
  return Math.min(limit, most, Math.max(clip.in_s + MIN_SOURCE_S, out));
}

function trimmedStart(
  clip: EditClip,
  drag: DragRecord,
  delta: number,
  others: EditClip[],
  snap: (t: number) => number,
): { start_s: number; in_s: number } {
  // The in point stays within the source and leaves at least MIN_SOURCE_S before the out point;
  // a source shorter than that keeps its in point at 0 rather than going negative.
  const clampIn = (inPoint: number) => Math.max(0, Math.min(drag.outPoint - MIN_SOURCE_S, inPoint));
  const startFor = (inPoint: number) => Math.max(0, drag.start + (inPoint - drag.inPoint));

  let inPoint = clampIn(drag.inPoint + delta);
  let start = snap(startFor(inPoint));
  inPoint = clampIn(drag.inPoint + (start - drag.start));
  start = startFor(inPoint);

  const end = clipEnd(clip);
  const previous = firstBy(
    others,
    (c) => clipEnd(c) <= end,
    (a, b) => a.start_s > b.start_s,
  );
  const floor = previous ? clipEnd(previous) : 0;
  if (start < floor) {
    inPoint = clampIn(inPoint + (floor - start));
    start = floor;
  }
  return { start_s: start, in_s: inPoint };
}

/** The clip that passes `keep` and comes first by `before`, in one pass. */
function firstBy(clips: readonly EditClip[], keep: (c: EditClip) => boolean, before: (a: EditClip, b: EditClip) => boolean) {
  let best: EditClip | undefined;
  for (const clip of clips) if (keep(clip) && (!best || before(clip, best))) best = clip;
  return best;
}
