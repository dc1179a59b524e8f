import { editApi, type UnfinishedRender } from '../bridge/api/edit';
import { t } from '../i18n/useT';
import { fileNameOf } from '../screens/editor/exportModel';
import { confirmStore, requestConfirm } from '../stores/confirm';

// A render the program was quit or killed during never wrote its video: the next start tells
// the director which one, once, and offers the project's timeline editor to export it again.

/** Resolves once no other question is open: a new one would count an open one as declined. */
function untilNoQuestion(): Promise<void> {
  if (!confirmStore.getState().open) return Promise.resolve();
  return new Promise((resolve) => {
    const unsubscribe = confirmStore.subscribe((state) => {
      if (state.open) return;
      unsubscribe();
      resolve();
    });
  });
}

async function tell(render: UnfinishedRender): Promise<void> {
  await untilNoQuestion();
  const open = await requestConfirm({
    title: t('edit.closeUnfinishedTitle'),
    message: t('edit.closeUnfinished', { values: { file: fileNameOf(render.dest_path), project: render.project_title ?? '' } }),
    // A project deleted since has no editor to open.
    confirmText: t(render.project_title === null ? 'common.confirm' : 'edit.closeOpenEditor'),
    cancelText: t('edit.closeLater'),
  });
  if (open && render.project_title !== null) window.location.hash = `#/p/${render.project_id}/editor`;
}

/** Tells each render an earlier run left unfinished, one after another. */
export async function tellUnfinishedRenders(): Promise<void> {
  let renders: UnfinishedRender[];
  try {
    renders = await editApi.unfinishedRenders();
  } catch {
    return; // a page without its program (or out of reach) has nothing to tell
  }
  for (const render of renders) await tell(render);
}
