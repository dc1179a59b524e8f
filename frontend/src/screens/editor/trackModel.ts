import type { EditClip, EditTrack } from '../../bridge/types';
import type { EditorLists, TrackKind } from './timelineTypes';

// Track numbering and the track operations. Every idx made here is new within the list, since
// edit_save refuses a timeline with two tracks of the same idx.

export function newTrack(idx: number, kind: TrackKind): EditTrack {
  return { idx, kind, locked: 0, muted: 0 };
}

/** The idx above every track: highest + 1, or 0 when there is no track. */
export function idxAbove(tracks: readonly EditTrack[]): number {
  return tracks.length === 0 ? 0 : Math.max(...tracks.map((t) => t.idx)) + 1;
}

/** The idx below every track and below 0, where each music import gets a track of its own. */
export function idxBelow(tracks: readonly EditTrack[]): number {
  return Math.min(0, ...tracks.map((t) => t.idx)) - 1;
}

/**
 * The idx of a track added by the user: above the others, except that an empty list, or one
 * whose highest track is −1, counts up from the number of tracks (so −1 alone gives 1).
 */
export function addedTrackIdx(tracks: readonly EditTrack[]): number {
  const above = idxAbove(tracks);
  return above === 0 ? tracks.length : above;
}

export function addTrack(tracks: EditTrack[]): EditTrack[] {
  return [...tracks, newTrack(addedTrackIdx(tracks), 'video')];
}

/** The first track of a kind, or a new one of that kind above all others. */
export function trackOfKind(tracks: EditTrack[], kind: TrackKind): { tracks: EditTrack[]; idx: number } {
  const found = tracks.find((t) => t.kind === kind);
  if (found) return { tracks, idx: found.idx };
  const idx = idxAbove(tracks);
  return { tracks: [...tracks, newTrack(idx, kind)], idx };
}

export function toggleTrackLock(tracks: EditTrack[], idx: number): EditTrack[] {
  return tracks.map((t) => (t.idx === idx ? { ...t, locked: t.locked !== 0 ? 0 : 1 } : t));
}

export function toggleTrackMute(tracks: EditTrack[], idx: number): EditTrack[] {
  return tracks.map((t) => (t.idx === idx ? { ...t, muted: t.muted !== 0 ? 0 : 1 } : t));
}

/** Whether deleting the track takes clips with it (and so asks first). */
export function trackHasClips(clips: readonly EditClip[], idx: number): boolean {
  return clips.some((c) => c.track === idx);
}

/** The track and every clip on it removed. */
export function deleteTrack(lists: EditorLists, idx: number): EditorLists {
  return { clips: lists.clips.filter((c) => c.track !== idx), tracks: lists.tracks.filter((t) => t.idx !== idx) };
}
