// The timeline records exactly as the native edit commands read and write them (snake_case
// members; flags are integers, never booleans, because edit_save refuses booleans).

/** One clip as edit_get and the other timeline commands answer it. */
export interface EditClip {
  id: string;
  take_id: string;
  file_path: string;
  src_duration: number;
  track: number;
  start_s: number;
  in_s: number;
  out_s: number | null;
  transition: string;
  transition_dur: number;
  volume: number;
  muted: number;
  kind: string;
  text: string;
  pos_x: number;
  pos_y: number;
}

export interface EditTrack {
  idx: number;
  kind: string;
  locked: number;
  muted: number;
}

/** The answer of edit_get, edit_auto_import and both subtitle commands. */
export interface Timeline {
  clips: EditClip[];
  tracks: EditTrack[];
}

/** One clip as edit_save takes it: no id (every save makes new ones), the source length as duration_s. */
export type ClipInput = Omit<EditClip, 'id' | 'src_duration'> & { duration_s: number };

export type TrackInput = EditTrack;

/** The answer of edit_import_media, for video and audio files alike. */
export interface ImportedAudio {
  file_path: string;
  duration: number;
}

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
