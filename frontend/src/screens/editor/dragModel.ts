import { fitRanges, nearestFit, snapTime, trackEdges, type FitRange } from './snapModel';
import { clipBlock, clipEnd, isOverlayKind, outPoint, ROW_HEIGHT, RULER_HEIGHT, visibleLength } from './timelineModel';
import type { EditClip, EditTrack } from '../../bridge/types';

// Moving and trimming clips with the pointer. Every pointer move recomputes the clip from what
// was recorded at the press, so rounding never accumulates over a long drag; what the clips that
// stay put offer (edges to snap to, gaps to fit in) is gathered once, at the press.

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

/** One track as a drag sees it: the clips that stay put, their edges, and where the dragged clip fits. */
interface TrackScene {
  others: EditClip[];
  edges: number[];
  fits: FitRange[];
}

/** What a drag of one clip needs of the rest of the timeline, gathered once at the press. */
export interface DragScene {
  clip: EditClip;
  tracks: ReadonlyMap<number, TrackScene>;
}

const EMPTY_TRACK: TrackScene = { others: [], edges: [], fits: [{ from: 0, to: Infinity }] };

/** The scene of a drag of clip `clipId`; none when the clip is gone. */
export function dragScene(clips: readonly EditClip[], clipId: string): DragScene | null {
  const clip = clips.find((c) => c.id === clipId);
  if (!clip) return null;
  const byTrack = new Map<number, EditClip[]>();
  for (const other of clips) {
    if (other.id === clipId) continue;
    const list = byTrack.get(other.track);
    if (list) list.push(other);
    else byTrack.set(other.track, [other]);
  }
  const length = visibleLength(clip);
  const tracks = new Map<number, TrackScene>();
  for (const [track, others] of byTrack) tracks.set(track, { others, edges: trackEdges(others), fits: fitRanges(others, length) });
  return { clip, tracks };
}

/** The dragged clip once the pointer moved to (x, y) during `drag`. */
export function draggedClip(scene: DragScene, drag: DragRecord, x: number, y: number, view: DragView): EditClip {
  const { clip } = scene;
  const delta = (x - drag.pointerX) / view.zoom;
  const sceneOf = (track: number) => scene.tracks.get(track) ?? EMPTY_TRACK;
  if (drag.mode === 'move') {
    const track = moveTarget(clip, y, view);
    return { ...clip, track, start_s: movedStart(sceneOf(track), clip, drag, delta, view) };
  }
  const here = sceneOf(clip.track);
  const snap = (t: number) => snapTime(t, here.edges, view.playhead, view.zoom);
  const trimmed =
    drag.mode === 'right'
      ? { out_s: trimmedOut(clip, drag, delta, here.others, snap) }
      : trimmedStart(clip, drag, delta, here.others, snap);
  return { ...clip, ...trimmed };
}

/**
 * How far the dragged clip's block is moved on screen from where it was drawn (x, y) and its
 * width there, in pixels: the block follows the pointer without the track area being drawn anew.
 */
export function dragShift(
  drawn: EditClip,
  moved: EditClip,
  zoom: number,
  rows: readonly EditTrack[],
): { x: number; y: number; width: number } {
  const from = clipBlock(drawn, zoom);
  const to = clipBlock(moved, zoom);
  const row = (track: number) => rows.findIndex((t) => t.idx === track);
  return { x: to.left - from.left, y: (row(moved.track) - row(drawn.track)) * ROW_HEIGHT, width: to.width };
}

/** The track the pointer's row picks; a locked track never receives a clip, which then stays put. */
function moveTarget(clip: EditClip, y: number, view: DragView): number {
  if (view.rows.length === 0) return clip.track;
  const picked = view.rows[rowAt(y, view.contentTop, view.rows.length)].idx;
  return view.locked.has(picked) ? clip.track : picked;
}

function movedStart(track: TrackScene, clip: EditClip, drag: DragRecord, delta: number, view: DragView): number {
  const length = visibleLength(clip);
  const snap = (t: number) => snapTime(t, track.edges, view.playhead, view.zoom);
  const desired = drag.start + delta;
  const startShift = snap(desired) - desired;
  const endShift = snap(desired + length) - (desired + length);
  return nearestFit(track.fits, desired + smallerSnap(startShift, endShift));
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
