import type { EditClip, EditTrack } from '../../bridge/types';

// The derived values every part of the editor shares: clip lengths, the timeline's length,
// track order and locks, the clock, zoom and the track area's geometry.

/** A clip never shows for less than this, whatever its in and out points say. */
export const MIN_VISIBLE_S = 0.1;

/** Subtitle, text and mosaic clips have no source file: nothing bounds their length. */
export function isOverlayKind(kind: string): boolean {
  return kind === 'subtitle' || kind === 'text' || kind === 'mosaic';
}

/** The out point in the source: out_s, or the end of the source when it is open. */
export function outPoint(clip: EditClip): number {
  return clip.out_s ?? clip.src_duration;
}

export function visibleLength(clip: EditClip): number {
  return Math.max(MIN_VISIBLE_S, outPoint(clip) - clip.in_s);
}

/** Where the clip stops covering the timeline (exclusive). */
export function clipEnd(clip: EditClip): number {
  return clip.start_s + visibleLength(clip);
}

export function covers(clip: EditClip, t: number): boolean {
  return clip.start_s <= t && t < clipEnd(clip);
}

/** The timeline's length in seconds: the last clip end, at least 1. */
export function timelineLength(clips: readonly EditClip[]): number {
  let length = 1;
  for (const clip of clips) length = Math.max(length, clipEnd(clip));
  return length;
}

/** The idx of every locked track. */
export function lockedTracks(tracks: readonly EditTrack[]): Set<number> {
  return new Set(tracks.filter((t) => t.locked !== 0).map((t) => t.idx));
}

/** Tracks as the track area shows them: the highest idx on top. */
export function tracksInDisplayOrder(tracks: readonly EditTrack[]): EditTrack[] {
  return [...tracks].sort((a, b) => b.idx - a.idx);
}

/** The clip list with one clip changed; the same list when no clip has that id. */
export function updateClip(clips: EditClip[], id: string, change: (clip: EditClip) => EditClip): EditClip[] {
  const at = clips.findIndex((c) => c.id === id);
  if (at < 0) return clips;
  const next = clips.slice();
  next[at] = change(clips[at]);
  return next;
}

/** mm:ss with both parts two digits; minutes run past 59. */
export function formatClock(seconds: number): string {
  const t = Number.isFinite(seconds) && seconds > 0 ? seconds : 0;
  const two = (n: number) => String(Math.floor(n)).padStart(2, '0');
  return `${two(t / 60)}:${two(t % 60)}`;
}

export const ZOOM_DEFAULT = 40;
export const ZOOM_MIN = 12;
export const ZOOM_MAX = 160;
const ZOOM_STEP = 12;

export function zoomIn(zoom: number): number {
  return Math.min(ZOOM_MAX, zoom + ZOOM_STEP);
}

export function zoomOut(zoom: number): number {
  return Math.max(ZOOM_MIN, zoom - ZOOM_STEP);
}

// Track area geometry in pixels; dragging maps pointer positions back through the same numbers.
export const RULER_HEIGHT = 24;
export const ROW_HEIGHT = 50;
/** Each row keeps its top strip for the transition markers, clear of the clips' trim handles. */
export const MARKER_LANE = 16;
/** The height the clips of a row share, below the marker strip. */
export const CLIP_HEIGHT = 32;
export const HEADER_WIDTH = 92;
const RULER_STEP_S = 5;

/** Width of the scrolled timeline content. */
export function contentWidth(length: number, zoom: number): number {
  return Math.max(600, length * zoom + 200);
}

/** Room a tick's label takes after its line. */
const RULER_LABEL_PX = 40;

/**
 * The ruler's ticks (their times in seconds): one every 5 s, labelled with the clock, up to four
 * past the end where the rows reach that far: a tick past the rows would only widen the scroll.
 */
export function rulerTicks(length: number, zoom: number): { at: number; label: string }[] {
  const fitting = Math.floor((contentWidth(length, zoom) - RULER_LABEL_PX) / zoom / RULER_STEP_S) + 1;
  const count = Math.min(Math.ceil(length / RULER_STEP_S) + 4, fitting);
  return Array.from({ length: count }, (_, k) => ({ at: RULER_STEP_S * k, label: formatClock(RULER_STEP_S * k) }));
}

/** However short a clip, its block stays wide enough to grab. */
export const MIN_BLOCK_PX = 20;

/** A clip block's horizontal place in its row. */
export function clipBlock(clip: EditClip, zoom: number): { left: number; width: number } {
  return { left: clip.start_s * zoom, width: Math.max(MIN_BLOCK_PX, visibleLength(clip) * zoom) };
}

/** The volume as a whole percentage. */
export function volumePercent(clip: EditClip): number {
  return Math.round(clip.volume * 100);
}

/**
 * The strip at the bottom of a clip block: its length, and its volume when that was changed
 * and can be heard; subtitle and text blocks show their words instead (null).
 */
export function clipStrip(clip: EditClip): string | null {
  if (clip.kind === 'subtitle' || clip.kind === 'text') return null;
  const length = `${visibleLength(clip).toFixed(1)}s`;
  const showVolume = clip.kind !== 'audio' && clip.muted === 0 && clip.volume !== 1;
  return showVolume ? `${length} · ${volumePercent(clip)}%` : length;
}

/** Clips drawn this far beyond the scrolled view are already there when it scrolls on. */
const VIEW_MARGIN_PX = 600;

/**
 * The times the track area draws clips for: what its scrolled view shows of the timeline
 * content (which starts `offset` px into the scrolled element), with a margin either side.
 */
export function visibleRange(scrollLeft: number, viewWidth: number, offset: number, zoom: number): { from: number; to: number } {
  return {
    from: Math.max(0, (scrollLeft - offset - VIEW_MARGIN_PX) / zoom),
    to: (scrollLeft + viewWidth - offset + VIEW_MARGIN_PX) / zoom,
  };
}

/**
 * The range to draw: the one drawn now while it still covers `needed` and is at most twice as
 * long, so that zooming in and back out mounts no clip anew; else `needed`.
 */
export function keptRange(drawn: { from: number; to: number }, needed: { from: number; to: number }): { from: number; to: number } {
  const covers = drawn.from <= needed.from && drawn.to >= needed.to;
  return covers && drawn.to - drawn.from <= 2 * (needed.to - needed.from) ? drawn : needed;
}

/** Each track's clips in list order, drawn only where they meet the range. */
export function clipsInView(clips: readonly EditClip[], range: { from: number; to: number }): Map<number, EditClip[]> {
  const byTrack = new Map<number, EditClip[]>();
  for (const clip of clips) {
    if (clip.start_s > range.to || clipEnd(clip) < range.from) continue;
    const list = byTrack.get(clip.track);
    if (list) list.push(clip);
    else byTrack.set(clip.track, [clip]);
  }
  return byTrack;
}

/** The stored files whose stills the drawn picture clips show, each once. */
export function framePaths(drawn: ReadonlyMap<number, readonly EditClip[]>): string[] {
  const paths = new Set<string>();
  for (const clips of drawn.values()) {
    for (const clip of clips) if (clip.file_path && clip.kind !== 'audio' && !isOverlayKind(clip.kind)) paths.add(clip.file_path);
  }
  return [...paths];
}
