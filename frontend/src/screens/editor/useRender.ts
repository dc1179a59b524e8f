import { useCallback, useEffect, useState } from 'react';
import { editApi } from '../../bridge/api';
import { useProject } from '../../bridge/hooks';
import { downloadsDir, listen, openDialog, revealInFileManager } from '../../bridge/shell';
import { useCommand } from '../../bridge/useCommand';
import { t } from '../../i18n/useT';
import { exportDestPath, exportFileName, fileNameOf, type ExportHeight } from './exportModel';
import { errorWithDetail } from '../../bridge/errorMessage';
import { asRejection, isAnswerLost } from '../../bridge/transport';
import { renderCleared, renderDropped, renderFinished, renderStarted, renderStore, watchRenders } from '../../stores/render';
import { adoptProjectRender, adoptRender, hearRenderEvent } from './renderFollow';
import type { TimelineState } from './useTimeline';
import { storeLists } from './useTimelineCommands';

/** A folder chosen in the directory picker; null when none was. */
export async function pickDirectory(): Promise<string | null> {
  const chosen = await openDialog({ directory: true, title: t('edit.pickDir') });
  return typeof chosen === 'string' ? chosen : null;
}

/** The native side's answer to a render started while the project renders already. */
const RENDER_RUNNING = 'E_TASK_STATE';

const folderOf = (path: string) => path.slice(0, path.lastIndexOf('/') + 1);

/**
 * The export dialog and the render it starts. The render is kept in the render store, not
 * here: it goes on when the dialog closes, when the director leaves the editor or switches
 * project, and its progress follows it. Its end opens this dialog again with the result while
 * the project's editor is open, and is told over any other screen otherwise. A render the
 * native side runs for the project without this page having started it (before a reload, or
 * from another window) is shown and followed the same way.
 */
export function useRender(projectId: string, timeline: TimelineState) {
  const { current, markStored, dirty, render: told } = timeline;
  const project = useProject(projectId);
  const [open, setOpen] = useState(false);
  const [folder, setFolder] = useState('');
  const [fileName, setFileName] = useState('');
  const [height, setHeight] = useState<ExportHeight>(720);
  const run = renderStore((s) => s.run);
  const writing = renderStore((s) => (s.run?.projectId === projectId ? s.run.destPath : null));
  const exporting = run !== null && !run.done;
  const result = run?.done && run.projectId === projectId ? run.destPath : null;

  useEffect(() => watchRenders(projectId), [projectId]);

  useEffect(() => {
    if (told) adoptRender(told);
  }, [told]);

  // The native side renders the stored timeline: what the user sees is stored first, and
  // counts as saved from then on. Nothing here depends on the editor staying open.
  const render = useCommand(
    async (destPath: string, at: ExportHeight) => {
      renderStarted(projectId, destPath);
      const stop = await listen('export_progress', hearRenderEvent);
      try {
        const sent = current();
        await storeLists(projectId, sent);
        markStored(sent);
        await editApi.exportVideo(projectId, destPath, at);
        renderFinished();
      } catch (failure) {
        const rejection = asRejection(failure);
        // A lost answer (the page reloads or goes away, the server is out of reach) is not the
        // render's end: it may run on, and its end must stay untold for the next page.
        const lost = isAnswerLost(rejection);
        if (lost) renderDropped();
        else renderCleared();
        // Refused because the project renders already: what the native side tells of the
        // project's render is shown instead.
        if (rejection.code === RENDER_RUNNING) void adoptProjectRender(projectId).catch(() => undefined);
        // A start whose answer was lost shows the render it started instead. One cut off before it
        // reached the server started nothing, and is told like any failure: press again.
        if (lost && (await adoptProjectRender(projectId).catch(() => false))) return;
        throw failure;
      } finally {
        stop();
      }
    },
    {
      errorToast: (rejection) => ({
        text: rejection.code === RENDER_RUNNING ? t('edit.exportRunning') : errorWithDetail(rejection, 'edit.exportFailed'),
        type: 'error',
      }),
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
    // The project's render shows where it writes, whoever started it.
    folder: writing === null ? folder : folderOf(writing),
    fileName: writing === null ? fileName : fileNameOf(writing),
    height,
    progress: run?.progress ?? 0,
    result,
    exporting,
    // Rendering stores the timeline: the dialog says so while there are edits to store.
    storesEdits: dirty && !exporting && result === null,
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
