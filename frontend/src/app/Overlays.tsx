import { revealInFileManager } from '../bridge/shell';
import { useCommand } from '../bridge/useCommand';
import { useT } from '../i18n/useT';
import { confirmStore } from '../stores/confirm';
import { renderCleared, renderStore, unwatchedEnd } from '../stores/render';
import { textChoiceStore } from '../stores/textChoice';
import { toastStore } from '../stores/toast';
import { ActionNotice, ConfirmDialog, TextChoiceDialog, Toaster } from '../ui';

/** The one toaster of the page, over every route. */
export function ToastLayer() {
  const toasts = toastStore((s) => s.toasts);
  return <Toaster toasts={toasts} />;
}

/** The confirmation dialog that `requestConfirm` opens. */
function ConfirmQuestion({ onTop }: { onTop: boolean }) {
  const t = useT();
  const { options, order, respond } = confirmStore();
  if (!options) return null;
  return (
    <ConfirmDialog
      // Each question opens with its own state.
      key={order}
      title={options.title ?? t('common.confirmTitle')}
      message={options.message}
      confirmText={options.confirmText ?? t('common.confirm')}
      cancelText={options.cancelText ?? t('common.cancel')}
      closeText={t('common.close')}
      danger={options.danger}
      question={onTop ? `confirm ${order}` : undefined}
      onRespond={respond}
    />
  );
}

/** The question of `requestTextChoice`: which of two texts of one field stays. */
function TextChoiceQuestion({ onTop }: { onTop: boolean }) {
  const t = useT();
  const asked = textChoiceStore((s) => s.asked[0]);
  const respond = textChoiceStore((s) => s.respond);
  if (!asked) return null;
  const values = { record: asked.record, field: asked.field };
  return (
    <TextChoiceDialog
      key={asked.order}
      texts={{
        title: t('textChoice.title'),
        message: t(asked.kept ? 'textChoice.keptMessage' : 'textChoice.message', { values }),
        mineHeading: t('textChoice.mine'),
        storedHeading: t('textChoice.stored'),
        keepMine: t('textChoice.keepMine'),
        keepStored: t('textChoice.keepStored'),
        seeBoth: t('textChoice.seeBoth'),
        close: t('common.close'),
      }}
      mine={asked.mine}
      stored={asked.stored}
      showBoth={asked.kept}
      question={onTop ? `text ${asked.order}` : undefined}
      onChoose={respond}
    />
  );
}

/**
 * The questions `requestConfirm` and `requestTextChoice` put, rendered once outside the routes:
 * the one asked last is drawn over the others (all stand at one level, so the later in the page
 * is on top), and only it settles as it comes to the top.
 */
export function QuestionLayer() {
  const confirmOrder = confirmStore((s) => (s.open ? s.order : undefined));
  const choiceOrder = textChoiceStore((s) => s.asked[0]?.order);
  const shown = [
    { order: confirmOrder, Question: ConfirmQuestion, key: 'confirm' },
    { order: choiceOrder, Question: TextChoiceQuestion, key: 'text' },
  ]
    .filter((layer) => layer.order !== undefined)
    .sort((a, b) => a.order! - b.order!);
  return shown.map(({ Question, key }, place) => <Question key={key} onTop={place === shown.length - 1} />);
}

/**
 * The end of a timeline render that finished while its project's editor was not open (the
 * director left it or switched project), told over any screen until acknowledged.
 */
export function RenderEndLayer() {
  const t = useT();
  const ended = renderStore(unwatchedEnd);
  const reveal = useCommand(revealInFileManager);
  if (!ended) return null;
  return (
    <ActionNotice
      title={t('edit.exportOk')}
      detail={ended.destPath.split('/').pop() ?? ended.destPath}
      actions={[
        { label: t('edit.openFolder'), onClick: () => void reveal.run(ended.destPath) },
        { label: t('edit.done'), onClick: renderCleared },
      ]}
    />
  );
}
