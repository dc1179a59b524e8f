import { useEffect, useState } from 'react';
import { useT } from '../i18n/useT';
import { UpdatePill } from './UpdatePill';
import { getAvailableUpdate, type Update } from './updater';

const FALLBACK_VERSION = '1.0.0';

/**
 * The top row of every full-page screen. The row, the left group's own area and the crumb area
 * are window drag regions (data-drag-region); the texts and buttons inside the group are not.
 */
export function TitleBar({ crumb }: { crumb?: string }) {
  const t = useT();
  const [version, setVersion] = useState(FALLBACK_VERSION);
  const [update, setUpdate] = useState<Update | null>(null);

  useEffect(() => {
    let alive = true;
    import('./appInfo')
      .then(({ appVersion }) => appVersion())
      .then((v) => alive && v && setVersion(v))
      .catch(() => undefined);
    void getAvailableUpdate().then((u) => alive && setUpdate(u));
    return () => {
      alive = false;
    };
  }, []);

  return (
    <div data-drag-region className="flex h-10 shrink-0 items-center border-b border-hair bg-titlebar pr-4 pl-[78px]">
      <div data-drag-region className="flex items-center gap-2">
        <span className="text-[12px] font-semibold text-t2">{t('brandName')}</span>
        <span className="font-mono text-[10px] text-t4">v{version}</span>
        {update && <UpdatePill update={update} />}
      </div>
      <div data-drag-region className="min-w-0 flex-1 truncate text-center font-mono text-[12px] text-t4">
        {crumb}
      </div>
      <div data-drag-region className="w-[78px] shrink-0 self-stretch" />
    </div>
  );
}
