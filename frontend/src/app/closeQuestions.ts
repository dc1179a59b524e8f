import { editApi, type RenderStatus } from '../bridge/api/edit';
import { listen } from '../bridge/shell';
import { t } from '../i18n/useT';
import { confirmStore, requestConfirm } from '../stores/confirm';
import { fileNameOf, renderStatusFrom } from '../screens/editor/exportModel';

// The questions the desktop window's close asks beyond the edits a screen holds: typing that
// could not be stored, and a video being exported, which quitting stops.

/** Asks whether to quit although typing could not be stored (it stays kept for the next start). */
export function askQuitUnstored(): Promise<boolean> {
  return requestConfirm({
    message: t('textChoice.closeUnstored'),
    confirmText: t('textChoice.closeQuitAnyway'),
    cancelText: t('textChoice.closeGoBack'),
    danger: true,
  });
}

/**
 * Asks whether to stop `render` and quit, about the render as it stands when asked: none is
 * asked about one that has ended since the close began. The question goes away as declined once
 * the render ends meanwhile: nothing is left to stop, and the render's end shows instead.
 */
export async function askStopRender(render: RenderStatus): Promise<boolean> {
  let ended = false;
  let withdraw = () => {};
  const stop = await listen('export_progress', (payload) => {
    const status = renderStatusFrom(payload);
    if (status?.run_id !== render.run_id || status.state === 'running') return;
    ended = true;
    withdraw();
  });
  try {
    // An end told before the page listened is read instead.
    const now = await editApi.get(render.project_id).then(
      (timeline) => timeline.render,
      () => undefined,
    );
    if (ended || (now !== undefined && (now?.run_id !== render.run_id || now.state !== 'running'))) return false;
    const shown = now ?? render;
    const answer = requestConfirm({
      message: t('edit.closeRendering', { values: { file: fileNameOf(shown.dest_path), percent: Math.floor(shown.percent) } }),
      confirmText: t('edit.closeStopAndQuit'),
      cancelText: t('edit.closeKeepExporting'),
      danger: true,
    });
    let answered = false;
    void answer.finally(() => (answered = true));
    withdraw = () => {
      if (!answered) confirmStore.getState().respond(false);
    };
    return await answer;
  } finally {
    stop();
  }
}
