import { clipEnd, covers, outPoint } from './timelineModel';
import type { EditClip } from '../../bridge/types';

// What the preview shows at a time: the picture clip in the video element and the overlays
// drawn over it. Picture clips on locked tracks never reach the preview.

/** Play from the start when the playhead is this close to the end. */
const END_SLACK_S = 0.05;
/** The video counts as finished with its clip this close to the out point. */
const OUT_SLACK_S = 0.03;
/** A clip starting this close before the previous one's end still comes next. */
const NEXT_SLACK_S = 0.05;

function isShownPicture(clip: EditClip, locked: ReadonlySet<number>): boolean {
  return clip.kind === 'av' && !locked.has(clip.track);
}

/** a wins over b: on a higher track, or on the same track starting later. */
export function isAbove(a: EditClip, b: EditClip): boolean {
  return a.track > b.track || (a.track === b.track && a.start_s > b.start_s);
}

/** The picture clip the preview shows at t: the highest track's, then the latest start's. */
export function clipAtTime(clips: readonly EditClip[], locked: ReadonlySet<number>, t: number): EditClip | undefined {
  let best: EditClip | undefined;
  for (const clip of clips) if (isShownPicture(clip, locked) && covers(clip, t) && (!best || isAbove(clip, best))) best = clip;
  return best;
}

/** The earliest start, at or after `from`, of a picture clip the preview can show. */
export function nextPictureStart(clips: readonly EditClip[], locked: ReadonlySet<number>, from: number): number | undefined {
  let next: number | undefined;
  for (const clip of clips)
    if (isShownPicture(clip, locked) && clip.start_s >= from && (next === undefined || clip.start_s < next)) next = clip.start_s;
  return next;
}

/**
 * Where play starts: at the playhead (from 0 when it sits at the end) when a picture shows there,
 * else at the next picture clip's start, else back at the first one's; none without pictures.
 */
export function playStart(clips: readonly EditClip[], locked: ReadonlySet<number>, playhead: number, length: number): number | undefined {
  const t = playhead >= length - END_SLACK_S ? 0 : playhead;
  if (clipAtTime(clips, locked, t)) return t;
  return nextPictureStart(clips, locked, t) ?? nextPictureStart(clips, locked, 0);
}

/** Where the next picture starts once `clip` has played to its end; none means playback ends. */
export function nextAfter(clips: readonly EditClip[], locked: ReadonlySet<number>, clip: EditClip): number | undefined {
  return nextPictureStart(clips, locked, clipEnd(clip) - NEXT_SLACK_S);
}

/** The timeline time of the video element's time within the clip it shows. */
export function playheadFromVideo(clip: EditClip, videoTime: number): number {
  return clip.start_s + (videoTime - clip.in_s);
}

/** The video element's time for timeline time t within the clip. */
export function videoTimeAt(clip: EditClip, t: number): number {
  return clip.in_s + (t - clip.start_s);
}

export function reachedClipEnd(clip: EditClip, videoTime: number): boolean {
  return videoTime >= outPoint(clip) - OUT_SLACK_S;
}

export interface Overlays {
  subtitle: EditClip | undefined;
  texts: EditClip[];
  mosaics: EditClip[];
}

/** The overlays at t: one subtitle (highest track, then latest start), every text and mosaic clip in list order. */
export function overlaysAt(clips: readonly EditClip[], t: number): Overlays {
  const overlays: Overlays = { subtitle: undefined, texts: [], mosaics: [] };
  for (const clip of clips) {
    if (!covers(clip, t)) continue;
    if (clip.kind === 'subtitle' && (!overlays.subtitle || isAbove(clip, overlays.subtitle))) overlays.subtitle = clip;
    else if (clip.kind === 'text') overlays.texts.push(clip);
    else if (clip.kind === 'mosaic') overlays.mosaics.push(clip);
  }
  return overlays;
}

/** A pointer position as fractions of the preview box, held inside it. */
export function boxFraction(pointer: number, boxStart: number, boxSize: number): number {
  return Math.min(1, Math.max(0, (pointer - boxStart) / boxSize));
}
