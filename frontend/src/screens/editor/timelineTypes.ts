import type { EditClip, EditTrack } from '../../bridge/types';

// What the editor adds to the stored timeline records (those are the bridge's: EditClip,
// EditTrack, Timeline, ClipInput, TrackInput, ImportedAudio).

/** Clip kinds the editor makes; a stored clip may carry any other text, kept as it is. */
export type ClipKind = 'av' | 'audio' | 'subtitle' | 'text' | 'mosaic';
export type TrackKind = 'video' | 'audio' | 'subtitle' | 'text' | 'mosaic';

/** The transitions offered, in menu order. */
export const TRANSITIONS = ['none', 'fade', 'dissolve', 'slideleft', 'slideright', 'zoomin'] as const;
export type Transition = (typeof TRANSITIONS)[number];

/** What the editor holds while it edits: the lists it loaded (or made) and changes in place. */
export interface EditorLists {
  clips: EditClip[];
  tracks: EditTrack[];
}
