import { isAbove } from './previewModel';
import { clipEnd, isOverlayKind, updateClip } from './timelineModel';
import type { EditClip } from '../../bridge/types';

// Transitions join a picture clip to the one before it on its track; a clip given one is pulled
// back to that clip's end when a gap separates them, so the two can blend.

/** A gap up to this size already counts as joined. */
const JOIN_SLACK_S = 0.05;

function groupAvByTrack(clips: readonly EditClip[]): Map<number, EditClip[]> {
  const byTrack = new Map<number, EditClip[]>();
  for (const clip of clips) {
    if (clip.kind !== 'av') continue;
    const list = byTrack.get(clip.track);
    if (list) list.push(clip);
    else byTrack.set(clip.track, [clip]);
  }
  return byTrack;
}

/** The ids of the picture clips that show a transition marker: those with a picture clip starting earlier on their track. */
export function transitionMarkers(clips: readonly EditClip[]): Set<string> {
  const marked = new Set<string>();
  for (const list of groupAvByTrack(clips).values()) {
    const first = Math.min(...list.map((c) => c.start_s));
    for (const clip of list) if (clip.start_s > first) marked.add(clip.id);
  }
  return marked;
}

/** The clip's transition set; a real transition pulls it back to the end of the clip before it (any kind). */
export function setTransition(clips: EditClip[], id: string, transition: string): EditClip[] {
  const clip = clips.find((c) => c.id === id);
  if (!clip) return clips;
  let start = clip.start_s;
  if (transition !== 'none') {
    let previous: EditClip | undefined;
    for (const c of clips)
      if (c.track === clip.track && c.start_s < clip.start_s && (!previous || c.start_s > previous.start_s)) previous = c;
    if (previous && clip.start_s > clipEnd(previous) + JOIN_SLACK_S) start = clipEnd(previous);
  }
  return updateClip(clips, id, (c) => ({ ...c, transition, start_s: start }));
}

/** How far a clip may reach past a picture's span and still lie within it (rounding of stored times). */
const WITHIN_SLACK_S = 0.001;

function liesWithin(clip: EditClip, picture: EditClip): boolean {
  return clip.start_s >= picture.start_s - WITHIN_SLACK_S && clipEnd(clip) <= clipEnd(picture) + WITHIN_SLACK_S;
}

/** The picture shown under all of a clip: the topmost picture clip whose span holds the clip's. */
function pictureUnder(clip: EditClip, pictures: readonly EditClip[]): EditClip | undefined {
  let under: EditClip | undefined;
  for (const picture of pictures) if (liesWithin(clip, picture) && (!under || isAbove(picture, under))) under = picture;
  return under;
}

/** Clips that belong to the picture they lie within: overlays, and sounds such as a picture's detached one. */
function followsItsPicture(clip: EditClip): boolean {
  return isOverlayKind(clip.kind) || clip.kind === 'audio';
}

/**
 * Gives every picture clip but the first of each track the transition; a real transition also
 * closes the gap to the picture clip before it (as that one was already moved). A subtitle, text,
 * mosaic or sound lying within a moved picture moves with it, so it stays on what it was placed
 * over: a detached sound stays in step with its picture, music under several pictures stays put.
 */
export function transitionForAll(clips: EditClip[], transition: string): EditClip[] {
  const changed = new Map<string, EditClip>();
  const groups = groupAvByTrack(clips);
  for (const list of groups.values()) {
    const ordered = [...list].sort((a, b) => a.start_s - b.start_s);
    let previousEnd = clipEnd(ordered[0]);
    for (const clip of ordered.slice(1)) {
      const joined = transition !== 'none' && clip.start_s > previousEnd + JOIN_SLACK_S;
      const next = { ...clip, transition, start_s: joined ? previousEnd : clip.start_s };
      changed.set(clip.id, next);
      previousEnd = clipEnd(next);
    }
  }
  const pictures = [...groups.values()].flat();
  const shift = (picture: EditClip) => (changed.get(picture.id)?.start_s ?? picture.start_s) - picture.start_s;
  return clips.map((c) => {
    const moved = changed.get(c.id);
    if (moved || !followsItsPicture(c)) return moved ?? c;
    const under = pictureUnder(c, pictures);
    return under && shift(under) !== 0 ? { ...c, start_s: c.start_s + shift(under) } : c;
  });
}

/** Transition-for-all needs two picture clips. */
export function countAv(clips: readonly EditClip[]): number {
  let n = 0;
  for (const clip of clips) if (clip.kind === 'av') n += 1;
  return n;
}
