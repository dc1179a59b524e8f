import { isAbove } from './previewModel';
import { clipEnd } from './timelineModel';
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

/**
 * The clip's transition set; a real transition pulls it back to the end of the clip before it
 * (any kind), and what belongs to it goes along (see `carryAlong`).
 */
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
  return carryAlong(clips, new Map([[id, { ...clip, transition, start_s: start }]]));
}

/** How close to a picture's end a time still counts as inside it, and how far apart a sound's and its picture's sync may be (rounding of stored times). */
const STORED_SLACK_S = 0.001;

function startsIn(t: number, picture: EditClip): boolean {
  return t >= picture.start_s - STORED_SLACK_S && t < clipEnd(picture) - STORED_SLACK_S;
}

/** The picture shown at t among `pictures`: the topmost whose span holds it. */
function pictureAt(t: number, pictures: readonly EditClip[]): EditClip | undefined {
  let shown: EditClip | undefined;
  for (const picture of pictures) if (startsIn(t, picture) && (!shown || isAbove(picture, shown))) shown = picture;
  return shown;
}

/** A picture's detached sound: its file, played in step with it (the same source time at every timeline time). */
function isTiedTo(sound: EditClip, picture: EditClip): boolean {
  return (
    sound.kind === 'audio' &&
    sound.file_path !== '' &&
    sound.file_path === picture.file_path &&
    Math.abs(sound.start_s - sound.in_s - (picture.start_s - picture.in_s)) <= STORED_SLACK_S
  );
}

/** The picture a sound belongs to: among those it is tied to, the one it starts in, else the one starting nearest it. */
function tiedPicture(sound: EditClip, pictures: readonly EditClip[]): EditClip | undefined {
  let nearest: EditClip | undefined;
  const distance = (picture: EditClip) => Math.abs(picture.start_s - sound.start_s);
  for (const picture of pictures) {
    if (!isTiedTo(sound, picture)) continue;
    if (startsIn(sound.start_s, picture)) return picture;
    if (!nearest || distance(picture) < distance(nearest)) nearest = picture;
  }
  return nearest;
}

/**
 * Gives every picture clip but the first of each track the transition; a real transition also
 * closes the gap to the picture clip before it (as that one was already moved). Every other clip
 * keeps its place relative to the picture it belongs to (see `carryAlong`); an upper-track
 * picture placed over a lower one moves with it and is not joined to the one before it.
 */
export function transitionForAll(clips: EditClip[], transition: string): EditClip[] {
  const moved = new Map<string, EditClip>();
  // The pictures of the tracks done so far, where they were; tracks go from the lowest up.
  const below: EditClip[] = [];
  const tracks = [...groupAvByTrack(clips)].sort(([a], [b]) => a - b);
  for (const [, list] of tracks) {
    const ordered = [...list].sort((a, b) => a.start_s - b.start_s);
    let previousEnd: number | undefined;
    for (const [i, clip] of ordered.entries()) {
      const over = pictureAt(clip.start_s, below);
      let start = clip.start_s;
      if (over) start += shiftOf(over, moved);
      else if (previousEnd !== undefined && transition !== 'none' && clip.start_s > previousEnd + JOIN_SLACK_S) start = previousEnd;
      const next = { ...clip, transition: i === 0 ? clip.transition : transition, start_s: start };
      moved.set(clip.id, next);
      previousEnd = clipEnd(next);
    }
    below.push(...list);
  }
  return carryAlong(clips, moved);
}

/** How far `picture` has moved: to its clip in `moved`, else not at all. */
function shiftOf(picture: EditClip, moved: ReadonlyMap<string, EditClip>): number {
  return (moved.get(picture.id)?.start_s ?? picture.start_s) - picture.start_s;
}

/**
 * `clips` with the pictures of `moved` in their new places, and every other clip moved as far
 * as the picture it belongs to, so that what was cut together stays together: a picture placed
 * over a moved lower one, a detached sound with the picture it plays in step with (even where it
 * starts before the cut, a J-cut, or runs past it, an L-cut), and any other clip with the picture
 * shown where it starts, even where it crosses a cut.
 */
function carryAlong(clips: EditClip[], moved: Map<string, EditClip>): EditClip[] {
  const pictures = clips.filter((c) => c.kind === 'av');
  const shifted = (c: EditClip, owner: EditClip | undefined) => {
    const by = owner ? shiftOf(owner, moved) : 0;
    return by === 0 ? c : { ...c, start_s: c.start_s + by };
  };
  // From the lowest track up, so that a picture over one carried along goes too.
  for (const picture of [...pictures].sort((a, b) => a.track - b.track)) {
    if (moved.has(picture.id)) continue;
    const next = shifted(
      picture,
      pictureAt(
        picture.start_s,
        pictures.filter((p) => p.track < picture.track),
      ),
    );
    if (next !== picture) moved.set(picture.id, next);
  }
  return clips.map((c) => moved.get(c.id) ?? shifted(c, tiedPicture(c, pictures) ?? pictureAt(c.start_s, pictures)));
}

/** Transition-for-all needs two picture clips. */
export function countAv(clips: readonly EditClip[]): number {
  let n = 0;
  for (const clip of clips) if (clip.kind === 'av') n += 1;
  return n;
}
