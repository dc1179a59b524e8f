import { useCallback, useEffect, useState } from 'react';
import { editApi } from '../../bridge/api';
import { useProject } from '../../bridge/hooks';
import { downloadsDir, listen, openDialog, revealInFileManager } from '../../bridge/shell';
import { useCommand } from '../../bridge/useCommand';
import { t } from '../../i18n/useT';
import { exportDestPath, exportFileName, progressFromEvent, type ExportHeight } from './exportModel';
import { errorWithDetail } from '../../bridge/errorMessage';
import { renderCleared, renderFinished, renderProgressed, renderStarted, renderStore, watchRenders } from '../../stores/render';
import type { TimelineState } from './useTimeline';
import { storeLists } from './useTimelineCommands';

/** A folder chosen in the directory picker; null when none was. */
export async function pickDirectory(): Promise<string | null> {
  const chosen = await openDialog({ directory: true, title: t('edit.pickDir') });
  return typeof chosen === 'string' ? chosen : null;
}

/**
 * The export dialog and the render it starts. The render is kept in the render store, not
 * here: it goes on when the dialog closes, when the director leaves the editor or switches
 * project, and its progress follows it. Its end opens this dialog again with the result while
 * the project's editor is open, and is told over any other screen otherwise.
 */
export function useRender(projectId: string, timeline: TimelineState) {
  const { current, markStored } = timeline;
  const project = useProject(projectId);
  const [open, setOpen] = useState(false);
  const [folder, setFolder] = useState('');
  const [fileName, setFileName] = useState('');
  const [height, setHeight] = useState<ExportHeight>(720);
  const run = renderStore((s) => s.run);
  const exporting = run !== null && !run.done;
  const result = run?.done && run.projectId === projectId ? run.destPath : null;

  useEffect(() => watchRenders(projectId), [projectId]);

  // The native side renders the stored timeline: what the user sees is stored first. The save
  // does not count as the user's (the save button keeps its mark). Nothing here depends on the
  // editor staying open.
  const render = useCommand(
    async (destPath: string, at: ExportHeight) => {
      renderStarted(projectId, destPath);
      const stop = await listen('export_progress', (payload) => {
        const value = progressFromEvent(payload);
        if (value !== null) renderProgressed(value);
      });
      try {
        const sent = current();
        await storeLists(projectId, sent);
        markStored(sent, false);
        await editApi.exportVideo(projectId, destPath, at);
        renderFinished();
      } catch (failure) {
        renderCleared();
        throw failure;
      } finally {
        stop();
      }
    },
    {
      errorToast: (rejection) => ({ text: errorWithDetail(rejection, 'edit.exportFailed'), type: 'error' }),
      // A double click starts one render: the store marks it only once the call has begun.
      singleFlight: true,
    },
  );

  const choose = useCommand(pickDirectory, { onSuccess: (chosen) => chosen && setFolder(chosen) });
  const reveal = useCommand(revealInFileManager);

  const openDialogAnew = useCallback(() => {
    setOpen(true);
    // Reopened while a render runs, the dialog shows that render.
    if (exporting) return;
    if (result) renderCleared();
    setFileName(exportFileName(project.data?.title, new Date()));
    if (!folder)
      downloadsDir().then(
        (dir) => setFolder((now) => now || dir),
        () => undefined,
      );
  }, [exporting, result, project.data?.title, folder]);

  return {
    // The end of this project's render shows in the dialog until it is closed.
    open: open || result !== null,
    folder,
    fileName: result ? (result.split('/').pop() ?? result) : fileName,
    height,
    progress: run?.progress ?? 0,
    result,
    exporting,
    choosing: choose.pending,
    openDialog: openDialogAnew,
    // Closing the finished dialog is seeing the end: nothing tells it again.
    close: () => {
      setOpen(false);
      if (result) renderCleared();
    },
    setHeight,
    chooseFolder: () => void choose.run(),
    start: () => {
      if (!folder || exporting) return;
      void render.run(exportDestPath(folder, fileName), height);
    },
    reveal: () => result && void reveal.run(result),
  };
}

export type RenderState = ReturnType<typeof useRender>;
