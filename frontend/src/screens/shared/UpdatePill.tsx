import { useState } from 'react';
import { Download, RefreshCw } from 'lucide-react';
import { confirmUpdate, installUpdate, reportInstallFailure, type Update } from '../../bridge/updater';
import { useT } from '../../i18n/useT';

export function UpdatePill({ update }: { update: Update }) {
  const t = useT();
  const [busy, setBusy] = useState(false);
  const version = { values: { version: update.version } };

  async function start() {
    if (busy) return;
    if (!(await confirmUpdate(update).catch(() => false))) return;
    setBusy(true);
    try {
      await installUpdate(update);
    } catch (failure) {
      setBusy(false);
      await reportInstallFailure(failure);
    }
  }

  return (
    <button
      type="button"
      title={t('settings.updateTo', version)}
      disabled={busy}
      onClick={start}
      className={`inline-flex items-center rounded-full bg-accent px-2 py-[3px] text-[10px] font-bold text-on-accent shadow-sm hover:opacity-90 disabled:opacity-60 ${busy ? '' : 'animate-pulse'}`}
    >
      {busy ? (
        <>
          <RefreshCw size={11} className="animate-spin" aria-hidden /> {t('settings.updating')}
        </>
      ) : (
        <>
          <Download size={11} aria-hidden /> {t('settings.updatePill', version)}
        </>
      )}
    </button>
  );
}
