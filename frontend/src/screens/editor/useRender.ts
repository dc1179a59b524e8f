import { useCallback, useEffect, useState } from 'react';
import { editApi } from '../../bridge/api';
import { useProject } from '../../bridge/hooks';
import { downloadsDir, listen, openDialog, revealInFileManager } from '../../bridge/shell';
import { useCommand } from '../../bridge/useCommand';
import { t } from '../../i18n/useT';
import { exportDestPath, exportFileName, progressFromEvent, type ExportHeight } from './exportModel';
import { errorWithDetail } from '../../bridge/errorMessage';
import type { TimelineState } from './useTimeline';
import { storeLists } from './useTimelineCommands';

/** A folder chosen in the directory picker; null when none was. */
export async function pickDirectory(): Promise<string | null> {
  const chosen = await openDialog({ directory: true, title: t('edit.pickDir') });
  return typeof chosen === 'string' ? chosen : null;
}

/**
 * The export dialog and the render it starts. The render goes on when the dialog is closed;
 * its progress (from "export_progress", heard while the editor is open) stays on the state
 * here for the header to show, and its end opens the dialog again with the result.
 */
export function useRender(projectId: string, timeline: TimelineState) {
  const { current, markStored } = timeline;
  const project = useProject(projectId);
  const [open, setOpen] = useState(false);
  const [folder, setFolder] = useState('');
  const [fileName, setFileName] = useState('');
  const [height, setHeight] = useState<ExportHeight>(720);
  const [progress, setProgress] = useState(0);
  const [result, setResult] = useState<string | null>(null);

  useEffect(() => {
    let alive = true;
    let unlisten: (() => void) | undefined;
    void listen('export_progress', (payload) => {
      const value = progressFromEvent(payload);
      if (value !== null) setProgress(value);
    }).then((off) => {
      if (alive) unlisten = off;
      else off();
    });
    return () => {
      alive = false;
      unlisten?.();
    };
  }, []);

  // The native side renders the stored timeline: what the user sees is stored first. The save
  // does not count as the user's (the save button keeps its mark).
  const render = useCommand(
    async (destPath: string, at: ExportHeight) => {
      const sent = current();
      await storeLists(projectId, sent);
      markStored(sent, false);
      await editApi.exportVideo(projectId, destPath, at);
      return destPath;
    },
    {
      errorToast: (rejection) => ({ text: errorWithDetail(rejection, 'edit.exportFailed'), type: 'error' }),
      // A render that ends with its dialog closed opens it again to tell so.
      onSuccess: (destPath) => {
        setProgress(100);
        setResult(destPath);
        setOpen(true);
      },
    },
  );

  const choose = useCommand(pickDirectory, { onSuccess: (chosen) => chosen && setFolder(chosen) });
  const reveal = useCommand(revealInFileManager);

  const openDialogAnew = useCallback(() => {
    setOpen(true);
    // Reopened while a render runs, the dialog shows that render.
    if (render.pending) return;
    setFileName(exportFileName(project.data?.title, new Date()));
    setProgress(0);
    setResult(null);
    if (!folder)
      downloadsDir().then(
        (dir) => setFolder((now) => now || dir),
        () => undefined,
      );
  }, [render.pending, project.data?.title, folder]);

  return {
    open,
    folder,
    fileName,
    height,
    progress,
    result,
    exporting: render.pending,
    choosing: choose.pending,
    openDialog: openDialogAnew,
    close: () => setOpen(false),
    setHeight,
    chooseFolder: () => void choose.run(),
    start: () => {
      if (!folder || render.pending) return;
      setProgress(0);
      setResult(null);
      void render.run(exportDestPath(folder, fileName), height);
    },
    reveal: () => result && void reveal.run(result),
  };
}

export type RenderState = ReturnType<typeof useRender>;
