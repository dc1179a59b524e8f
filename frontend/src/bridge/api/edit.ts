import { invokeCommand as call } from '../invoke';
import type { CommandRejection } from '../transport';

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

/**
 * A project's render as the native side tells it: in `edit_get`'s `render` and as the payload of
 * every "export_progress". The percent is at most 99 while it runs and 100 once it succeeded.
 */
export interface RenderStatus {
  project_id: string;
  run_id: string;
  dest_path: string;
  percent: number;
  state: 'running' | 'succeeded' | 'failed';
  error: { code: string; detail: string } | null;
}

/** A render an earlier run of the program began and never finished: it was quit or killed meanwhile. */
export interface UnfinishedRender {
  project_id: string;
  run_id: string;
  dest_path: string;
  /** Seconds since the epoch. */
  started_at: number;
  /** Null for a project deleted since. */
  project_title: string | null;
}

export interface Timeline {
  clips: EditClip[];
  tracks: EditTrack[];
  /** From `edit_get` only: the stills already made of the picture clips' files, by file path. */
  stills?: Record<string, string>;
  /** From `edit_get` only: the project's running render, else its last one for a while after its end. */
  render?: RenderStatus | null;
}

/**
 * The members a clip takes unless it says otherwise: what the native side gives a stored clip
 * (and a `ClipInput` that leaves its look out). The one source of these values on the page.
 */
export const CLIP_DEFAULTS = {
  transition: 'none',
  transition_dur: 0.5,
  volume: 1,
  muted: 0,
  kind: 'av',
  text: '',
  pos_x: 0.5,
  pos_y: 0.88,
} as const satisfies Partial<EditClip>;

/** A clip as `edit_save` stores it: no id; its own source length; the look members may be left out. */
export type ClipInput = Pick<EditClip, 'take_id' | 'file_path' | 'track' | 'start_s' | 'in_s' | 'out_s' | 'transition' | 'transition_dur'> &
  Partial<Pick<EditClip, 'volume' | 'muted' | 'kind' | 'text' | 'pos_x' | 'pos_y'>> & { duration_s: number };

export type TrackInput = EditTrack;

export interface ImportedAudio {
  file_path: string;
  duration: number;
}

/**
 * Whether `edit_gen_subtitles` failed because no clip plays a shot with usable dialogue: the
 * native side tells it from its other E_PARAM failures only by the word "台词" in the detail.
 */
export const isNoDialogue = (rejection: CommandRejection): boolean => rejection.code === 'E_PARAM' && rejection.detail.includes('台词');

/** The timeline editor. */
export const editApi = {
  get: (projectId: string) => call<Timeline>('edit_get', { projectId }),
  autoImport: (projectId: string) => call<Timeline>('edit_auto_import', { projectId }),
  genSubtitles: (projectId: string) => call<Timeline>('edit_gen_subtitles', { projectId }),
  genSubtitlesAsr: (projectId: string) => call<Timeline>('edit_gen_subtitles_asr', { projectId }),
  save: (projectId: string, clips: ClipInput[], tracks: TrackInput[]) => call<null>('edit_save', { projectId, clips, tracks }),
  /** The still a timeline block shows for a stored clip video (a media path), or null when it has none. */
  clipStill: (path: string) => call<string | null>('edit_clip_still', { path }),
  importMedia: (projectId: string, srcPath: string) => call<ImportedAudio>('edit_import_media', { projectId, srcPath }),
  /** Progress arrives as "export_progress" events; refused with "E_TASK_STATE" while the project renders already. */
  exportVideo: (projectId: string, destPath: string, height: number) => call<null>('edit_export', { projectId, destPath, height }),
  /** The renders an earlier run began and never finished, oldest first: told once, then forgotten. */
  unfinishedRenders: () => call<UnfinishedRender[]>('edit_unfinished_renders'),
};
