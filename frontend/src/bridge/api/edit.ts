import { invokeCommand as call } from '../invoke';
import type { ClipInput, ImportedAudio, Timeline, TrackInput } from '../types';

/** The timeline editor. */
export const editApi = {
  get: (projectId: string) => call<Timeline>('edit_get', { projectId }),
  autoImport: (projectId: string) => call<Timeline>('edit_auto_import', { projectId }),
  genSubtitles: (projectId: string) => call<Timeline>('edit_gen_subtitles', { projectId }),
  genSubtitlesAsr: (projectId: string) => call<Timeline>('edit_gen_subtitles_asr', { projectId }),
  save: (projectId: string, clips: ClipInput[], tracks: TrackInput[]) => call<null>('edit_save', { projectId, clips, tracks }),
  importMedia: (projectId: string, srcPath: string) => call<ImportedAudio>('edit_import_media', { projectId, srcPath }),
  exportVideo: (projectId: string, destPath: string, height: number) => call<null>('edit_export', { projectId, destPath, height }),
};
