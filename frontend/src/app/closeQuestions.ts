import { editApi, type RenderStatus } from '../bridge/api/edit';
import { listen } from '../bridge/shell';
import { t } from '../i18n/useT';
import { confirmStore, requestConfirm } from '../stores/confirm';
import { textChoiceStore } from '../stores/textChoice';
import { fileNameOf, renderStatusFrom } from '../screens/editor/exportModel';

// The questions the desktop window's close asks beyond the edits a screen holds: typing that
// could not be stored, and a video being exported, which quitting stops.

/**
 * Asks whether to quit although typing could not be stored (it stays kept for the next start).
 * The question underneath may still be answered (the keyboard's focus stays there): once
 * `storedNow` then finds everything stored, this question has lost its reason and goes as
 * answered, so the close goes on rather than saying what is no longer true.
 */
export async function askQuitUnstored(storedNow: () => Promise<boolean>): Promise<boolean> {
  const answer = requestConfirm({
    message: t('textChoice.closeUnstored'),
    confirmText: t('textChoice.closeQuitAnyway'),
    cancelText: t('textChoice.closeGoBack'),
    danger: true,
  });
  const asked = confirmStore.getState().order;
  const stillAsked = () => confirmStore.getState().open && confirmStore.getState().order === asked;
  const stop = textChoiceStore.subscribe((state, previous) => {
    if (state.asked.length > 0 || previous.asked.length === 0) return;
    void storedNow().then((stored) => stored && stillAsked() && confirmStore.getState().respond(true));
  });
  try {
    return await answer;
  } finally {
    stop();
  }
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
