import { localId } from './clipIdModel';
import { clipsOnTrack, placeClip } from './snapModel';
import { clipEnd, isOverlayKind, updateClip, visibleLength } from './timelineModel';
import type { EditClip } from '../../bridge/types';
import type { EditorLists } from './timelineTypes';
import { idxAbove, newTrack } from './trackModel';

// The clip operations of the toolbar and the clip menu. Each returns new lists (the old ones
// stay untouched for React) or null when the operation does not apply.

/** A split needs this much of the clip on either side of the playhead. */
const SPLIT_MARGIN_S = 0.1;
/** Overlays this close to a ripple-deleted clip's edges count as lying within it. */
const RIPPLE_SLACK_S = 0.05;
/** Gaps up to this size are left as they are. */
const GAP_SLACK_S = 0.01;

export interface ClipEdit {
  clips: EditClip[];
  selected: string;
}

/** The clip cut in two at the playhead; the second part (selected) starts without a transition. */
export function splitClip(clips: EditClip[], locked: ReadonlySet<number>, id: string, playhead: number, now: number): ClipEdit | null {
  const at = clips.findIndex((c) => c.id === id);
  const clip = clips[at];
  if (!clip || locked.has(clip.track)) return null;
  if (!(clip.start_s + SPLIT_MARGIN_S < playhead && playhead < clipEnd(clip) - SPLIT_MARGIN_S)) return null;
  const cut = clip.in_s + (playhead - clip.start_s);
  const second: EditClip = { ...clip, id: localId(`${clip.id}-r`, now, clips), in_s: cut, start_s: playhead, transition: 'none' };
  const next = clips.slice();
  next.splice(at, 1, { ...clip, out_s: cut }, second);
  return { clips: next, selected: second.id };
}

export function deleteClip(clips: EditClip[], id: string): EditClip[] {
  return clips.filter((c) => c.id !== id);
}

/**
 * A copy (selected) after the clip's end, without a transition. A picture copy goes to the free
 * place nearest that end; other kinds may overlap what lies there.
 */
export function duplicateClip(clips: EditClip[], id: string, now: number): ClipEdit | null {
  const clip = clips.find((c) => c.id === id);
  if (!clip) return null;
  const end = clipEnd(clip);
  const start = clip.kind === 'av' ? placeClip(clipsOnTrack(clips, clip.track), end, visibleLength(clip)) : end;
  const copy: EditClip = { ...clip, id: localId(`${clip.id}-copy`, now, clips), start_s: start, transition: 'none' };
  return { clips: [...clips, copy], selected: copy.id };
}

/**
 * Removes the clip with the subtitles, texts and mosaics lying within its time, and pulls every
 * later clip left by its length. Clips on locked tracks stay exactly where they are.
 */
export function rippleDelete(clips: EditClip[], locked: ReadonlySet<number>, id: string): EditClip[] {
  const clip = clips.find((c) => c.id === id);
  if (!clip) return clips;
  const start = clip.start_s;
  const end = clipEnd(clip);
  const length = visibleLength(clip);
  const within = (c: EditClip) => isOverlayKind(c.kind) && c.start_s >= start - RIPPLE_SLACK_S && clipEnd(c) <= end + RIPPLE_SLACK_S;
  const kept = clips.filter((c) => c !== clip && (locked.has(c.track) || !within(c)));
  return kept.map((c) =>
    !locked.has(c.track) && c.start_s >= end - RIPPLE_SLACK_S ? { ...c, start_s: Math.max(0, c.start_s - length) } : c,
  );
}

/**
 * Closes the gap before the clip on its track by moving it, and every clip starting with or
 * after it on any unlocked track, left. A clip on a locked track stays, and so does the rest.
 */
export function closeGap(clips: EditClip[], locked: ReadonlySet<number>, id: string): EditClip[] {
  const clip = clips.find((c) => c.id === id);
  if (!clip || locked.has(clip.track)) return clips;
  let previousEnd = 0;
  for (const other of clipsOnTrack(clips, clip.track, clip.id)) {
    const end = clipEnd(other);
    if (end <= clip.start_s + GAP_SLACK_S) previousEnd = Math.max(previousEnd, end);
  }
  const gap = clip.start_s - previousEnd;
  if (gap <= GAP_SLACK_S) return clips;
  const from = clip.start_s - GAP_SLACK_S;
  return clips.map((c) => (!locked.has(c.track) && c.start_s >= from ? { ...c, start_s: Math.max(0, c.start_s - gap) } : c));
}

/** Whether a clip's sound can be detached: a picture clip that is not muted yet. */
export function canDetachAudio(clip: EditClip | undefined): boolean {
  return clip?.kind === 'av' && clip.muted === 0;
}

/**
 * Moves a picture clip's sound to a copy of kind audio on a new audio track above all others
 * (selected); the picture clip is muted.
 */
export function detachAudio(lists: EditorLists, id: string, now: number): (EditorLists & { selected: string }) | null {
  const clip = lists.clips.find((c) => c.id === id);
  if (!clip || !canDetachAudio(clip)) return null;
  const track = newTrack(idxAbove(lists.tracks), 'audio');
  const soundId = localId(`${clip.id}-a`, now, lists.clips);
  const sound: EditClip = { ...clip, id: soundId, track: track.idx, kind: 'audio', transition: 'none' };
  const muted = updateClip(lists.clips, id, (c) => ({ ...c, muted: 1 }));
  return { clips: [...muted, sound], tracks: [...lists.tracks, track], selected: sound.id };
}

export function toggleClipMute(clips: EditClip[], id: string): EditClip[] {
  return updateClip(clips, id, (c) => ({ ...c, muted: c.muted !== 0 ? 0 : 1 }));
}

/** The volume slider's value (0 to 200 %) as the clip's gain. */
export function setClipVolume(clips: EditClip[], id: string, percent: number): EditClip[] {
  return updateClip(clips, id, (c) => ({ ...c, volume: percent / 100 }));
}

/** Mute and volume apply to clips with sound, not to subtitle, text or mosaic clips. */
export function hasSound(clip: EditClip | undefined): boolean {
  return clip !== undefined && !isOverlayKind(clip.kind);
}
