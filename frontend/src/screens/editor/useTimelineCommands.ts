import { editApi } from '../../bridge/api';
import { isNoDialogue } from '../../bridge/api/edit';
import { errorMessage } from '../../bridge/errorMessage';
import { openDialog } from '../../bridge/shell';
import type { ImportedAudio } from '../../bridge/types';
import { useCommand } from '../../bridge/useCommand';
import { t } from '../../i18n/useT';
import { requestConfirm } from '../../stores/confirm';
import { showToast } from '../../stores/toast';
import { addImportedMusic, addImportedVideo, type AddedClip } from './addClipModel';
import { errorWithDetail } from '../../bridge/errorMessage';
import { toSaveArgs } from './storedTimelineModel';
import type { EditorLists } from './timelineTypes';
import type { TimelineState } from './useTimeline';

export type Busy = 'none' | 'importing' | 'subtitles' | 'saving';
export type SubtitleSource = 'asr' | 'script';

// The file-open dialog's filters; their names are looked up when the dialog opens, in the language of that moment.
interface MediaFilter {
  nameKey: string;
  extensions: string[];
}
const VIDEO_FILTER: MediaFilter = { nameKey: 'edit.videoFiles', extensions: ['mp4', 'mov', 'm4v', 'mkv', 'webm', 'avi'] };
const AUDIO_FILTER: MediaFilter = { nameKey: 'edit.audioFiles', extensions: ['mp3', 'wav', 'm4a', 'aac', 'flac', 'ogg', 'aif', 'aiff'] };

/** Stores the lists as the project's whole timeline. */
export function storeLists(projectId: string, lists: EditorLists): Promise<null> {
  const { clips, tracks } = toSaveArgs(lists);
  return editApi.save(projectId, clips, tracks);
}

/** One file chosen in the open dialog and imported into the project; null when none was chosen. */
async function importChosen(projectId: string, { nameKey, extensions }: MediaFilter): Promise<ImportedAudio | null> {
  const chosen = await openDialog({ filters: [{ name: t(nameKey), extensions }] });
  if (typeof chosen !== 'string') return null;
  return editApi.importMedia(projectId, chosen);
}

/**
 * The editor's calls that store or replace the timeline: save, auto-import, the two media
 * imports and subtitle generation. One of them runs at a time (`busy`).
 */
export function useTimelineCommands(projectId: string, timeline: TimelineState, select: (id: string | null) => void) {
  const { current, update, replaceWith, markStored } = timeline;

  const save = useCommand((sent: EditorLists) => storeLists(projectId, sent), {
    successKey: 'edit.saved',
    // What was sent counts as saved; edits made while the call ran stay unsaved.
    onSuccess: (_, sent) => markStored(sent),
  });

  const autoImport = useCommand(() => editApi.autoImport(projectId), {
    successKey: 'edit.imported',
    onSuccess: replaceWith,
  });

  const appendImported =
    (add: (lists: EditorLists, imported: ImportedAudio, now: number) => AddedClip, doneKey: string) => (imported: ImportedAudio | null) => {
      if (!imported) return;
      const { selected, ...lists } = add(current(), imported, Date.now());
      update(() => lists);
      select(selected);
      showToast(t(doneKey), 'success');
    };

  const importVideo = useCommand(() => importChosen(projectId, VIDEO_FILTER), {
    errorKey: 'edit.videoFail',
    onSuccess: appendImported(addImportedVideo, 'edit.videoAdded'),
  });

  const importMusic = useCommand(() => importChosen(projectId, AUDIO_FILTER), {
    errorKey: 'edit.bgmFail',
    onSuccess: appendImported(addImportedMusic, 'edit.bgmAdded'),
  });

  // The native side works on the stored timeline, so what the user sees is stored first.
  const subtitles = useCommand(
    async (source: SubtitleSource) => {
      await storeLists(projectId, current());
      if (source === 'script') return editApi.genSubtitles(projectId);
      showToast(t('edit.subAsrRunning'), 'info');
      return editApi.genSubtitlesAsr(projectId);
    },
    {
      successKey: 'edit.subGenerated',
      onSuccess: replaceWith,
      errorToast: (rejection, source) =>
        source === 'asr'
          ? { text: `${t('edit.subAsrFailed')}: ${errorWithDetail(rejection)}`, type: 'error' }
          : { text: isNoDialogue(rejection) ? t('edit.subNoDialogue') : errorMessage(rejection), type: 'warning' },
    },
  );

  const busy: Busy =
    autoImport.pending || importVideo.pending || importMusic.pending
      ? 'importing'
      : subtitles.pending
        ? 'subtitles'
        : save.pending
          ? 'saving'
          : 'none';

  return {
    busy,
    save: () => void save.run(current()),
    autoImport: async () => {
      if (current().clips.length > 0 && !(await requestConfirm({ message: t('edit.importConfirm') }))) return;
      await autoImport.run();
    },
    importVideo: () => void importVideo.run(),
    importMusic: () => void importMusic.run(),
    generateSubtitles: async (source: SubtitleSource) => {
      const hasSubtitles = current().clips.some((c) => c.kind === 'subtitle');
      if (hasSubtitles && !(await requestConfirm({ message: t('edit.subRegenConfirm') }))) return;
      await subtitles.run(source);
    },
  };
}
