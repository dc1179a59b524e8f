import { useT } from '../i18n/useT';
import { confirmStore } from '../stores/confirm';
import { toastStore } from '../stores/toast';
import { ConfirmDialog, Toaster } from '../ui';

/** The one toaster of the page, over every route. */
export function ToastLayer() {
  const toasts = toastStore((s) => s.toasts);
  return <Toaster toasts={toasts} />;
}

/** The confirmation dialog that `requestConfirm` opens, rendered once outside the routes. */
export function ConfirmLayer() {
  const t = useT();
  const { open, options, respond } = confirmStore();
  if (!open || !options) return null;
  return (
    <ConfirmDialog
      title={options.title ?? t('common.confirmTitle')}
      message={options.message}
      confirmText={options.confirmText ?? t('common.confirm')}
      cancelText={options.cancelText ?? t('common.cancel')}
      closeText={t('common.close')}
      danger={options.danger}
      onRespond={respond}
    />
  );
}
