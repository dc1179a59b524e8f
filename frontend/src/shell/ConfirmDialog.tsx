import { useT } from '../i18n/useT';
import { confirmStore } from './confirm';
import { Button, Dialog } from './ui';

export function ConfirmDialog() {
  const t = useT();
  const { open, options, respond } = confirmStore();
  if (!open || !options) return null;
  return (
    <Dialog open title={options.title ?? t('common.confirmTitle')} width={440} onClose={() => respond(false)}>
      <p className="whitespace-pre-line text-[13px] leading-relaxed text-t2">{options.message}</p>
      <div className="mt-5 flex justify-end gap-2">
        <Button variant="secondary" onClick={() => respond(false)}>
          {options.cancelText ?? t('common.cancel')}
        </Button>
        <Button variant={options.danger ? 'danger' : 'primary'} onClick={() => respond(true)}>
          {options.confirmText ?? t('common.confirm')}
        </Button>
      </div>
    </Dialog>
  );
}
