import type { EditorLists } from './timelineTypes';

// The editor is dirty when its lists differ from the ones last loaded or saved. The snapshot keeps
// those lists themselves rather than their JSON text: the editor replaces a record whenever it
// changes one, so comparing is mostly a walk over references, cheap enough to run on every
// pointer move of a drag over a thousand clips (writing the JSON text each time is not).

export type TimelineSnapshot = EditorLists | null;

/** null before the first load, so nothing counts as changed until then. */
export const NO_SNAPSHOT: TimelineSnapshot = null;

export function takeSnapshot(lists: EditorLists): TimelineSnapshot {
  return { clips: lists.clips.slice(), tracks: lists.tracks.slice() };
}

function sameRecord<T extends object>(a: T, b: T): boolean {
  if (a === b) return true;
  const keys = Object.keys(a) as (keyof T)[];
  return keys.length === Object.keys(b).length && keys.every((k) => Object.is(a[k], b[k]));
}

function sameList<T extends object>(a: readonly T[], b: readonly T[]): boolean {
  return a.length === b.length && a.every((record, i) => sameRecord(record, b[i]));
}

export function isDirty(snapshot: TimelineSnapshot, lists: EditorLists): boolean {
  return snapshot !== null && !(sameList(snapshot.clips, lists.clips) && sameList(snapshot.tracks, lists.tracks));
}

/**
 * Saving is open when nothing else runs and there is something to store: clips, or changes
 * (deleting the last clip is a change that must reach the stored timeline too).
 */
export function canSave(busy: boolean, lists: EditorLists, dirty: boolean): boolean {
  return !busy && (lists.clips.length > 0 || dirty);
}
