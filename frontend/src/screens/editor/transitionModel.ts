import { clipEnd, updateClip } from './timelineModel';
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

/**
 * Gives every picture clip but the first of each track the transition; a real transition also
 * closes the gap to the picture clip before it (as that one was already moved).
 */
export function transitionForAll(clips: EditClip[], transition: string): EditClip[] {
  const changed = new Map<string, EditClip>();
  for (const list of groupAvByTrack(clips).values()) {
    const ordered = [...list].sort((a, b) => a.start_s - b.start_s);
    let previousEnd = clipEnd(ordered[0]);
    for (const clip of ordered.slice(1)) {
      const joined = transition !== 'none' && clip.start_s > previousEnd + JOIN_SLACK_S;
      const next = { ...clip, transition, start_s: joined ? previousEnd : clip.start_s };
      changed.set(clip.id, next);
      previousEnd = clipEnd(next);
    }
  }
  return clips.map((c) => changed.get(c.id) ?? c);
}

/** Transition-for-all needs two picture clips. */
export function countAv(clips: readonly EditClip[]): number {
  let n = 0;
  for (const clip of clips) if (clip.kind === 'av') n += 1;
  return n;
}
