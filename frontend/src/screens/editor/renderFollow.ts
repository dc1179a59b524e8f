import { editApi } from '../../bridge/api';
import { errorWithDetail } from '../../bridge/errorMessage';
import { listen } from '../../bridge/shell';
import { CommandRejection, isAnswerLost } from '../../bridge/transport';
import type { RenderStatus } from '../../bridge/types';
import { renderAdopted, renderCleared, renderFinished, renderProgressed, renderStore, wasTold } from '../../stores/render';
import { showToast } from '../../stores/toast';
import { renderStatusFrom, shownPercent } from './exportModel';

// How the page hears of the render it follows: the "export_progress" events of that run only,
// and, for a render it did not start (another page's, or its own before a reload), what
// edit_get tells of it, read again until it ends: events sent before the page's event stream
// was connected never arrive.

/** How often a render the page did not start is read again while it runs. */
const REREAD_MS = 2000;

/** What an event or a read tells of a render, applied when it is the run the page follows. */
function heard(status: RenderStatus): void {
  const { run } = renderStore.getState();
  if (!run || run.done || run.projectId !== status.project_id || (run.runId !== null && run.runId !== status.run_id)) return;
  // A render this page started ends with the answer of its call.
  if (run.adopted && status.state !== 'running') ended(status);
  else renderProgressed(status.run_id, shownPercent(status.percent));
}

/** An "export_progress" event, for whichever run the page follows. */
export function hearRenderEvent(payload: unknown): void {
  const status = renderStatusFrom(payload);
  if (status) heard(status);
}

function ended(status: RenderStatus): void {
  if (status.state === 'succeeded') {
    renderFinished();
    return;
  }
  renderCleared();
  const error = status.error ?? { code: undefined, detail: '' };
  showToast(errorWithDetail(new CommandRejection(error.code, error.detail), 'edit.exportFailed'), 'error');
}

async function follow(runId: string, projectId: string): Promise<void> {
  const following = () => {
    const { run } = renderStore.getState();
    return run !== null && !run.done && run.runId === runId;
  };
  const stop = await listen('export_progress', hearRenderEvent);
  try {
    while (following()) {
      await new Promise((resolve) => setTimeout(resolve, REREAD_MS));
      if (!following()) break;
      let now: RenderStatus | null;
      try {
        now = (await editApi.get(projectId)).render ?? null;
      } catch (failure) {
        // Out of reach for now (or the page going away): read again, and tell nothing meanwhile.
        if (isAnswerLost(failure)) continue;
        now = null;
      }
      // A run the native side no longer knows (it was restarted) will never be told to end.
      if (now?.run_id === runId) heard(now);
      else if (following()) renderCleared();
    }
  } finally {
    stop();
  }
}

/**
 * Takes up a render the native side tells of (`edit_get`): a running one is followed to its
 * end, an ended one is told. Not while the page follows another render, nor when this tab has
 * told its end already.
 */
export function adoptRender(status: RenderStatus): void {
  const { run } = renderStore.getState();
  if (run) {
    if (run.adopted && run.runId === status.run_id) heard(status);
    return;
  }
  if (wasTold(status.run_id)) return;
  renderAdopted(status.project_id, status.dest_path, status.run_id, shownPercent(status.percent));
  if (status.state === 'running') void follow(status.run_id, status.project_id);
  else ended(status);
}

/**
 * Takes up the project's render as the native side tells of it now, if any: after a start
 * refused because one runs, or a start whose answer was lost. True when there was one.
 */
export async function adoptProjectRender(projectId: string): Promise<boolean> {
  const status = (await editApi.get(projectId)).render;
  if (status) adoptRender(status);
  return Boolean(status);
}
