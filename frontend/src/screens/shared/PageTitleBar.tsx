import { useEffect, useState } from 'react';
import { getAvailableUpdate, type Update } from '../../bridge/updater';
import { useT } from '../../i18n/useT';
import { TitleBar } from '../../ui';
import { UpdatePill } from './UpdatePill';

/** The title bar of a full-page screen: the application's version and, when one exists, the update. */
export function PageTitleBar({ crumb }: { crumb?: string }) {
  const t = useT();
  const [version, setVersion] = useState<string | null>(null);
  const [update, setUpdate] = useState<Update | null>(null);

  useEffect(() => {
    let alive = true;
    import('../../bridge/appInfo')
      .then(({ appVersion }) => appVersion())
      .then((v) => alive && v && setVersion(v))
      .catch(() => undefined);
    void getAvailableUpdate().then((u) => alive && setUpdate(u));
    return () => {
      alive = false;
    };
  }, []);

  return (
    <TitleBar brand={t('brandName')} version={version} crumb={crumb}>
      {update && <UpdatePill update={update} />}
    </TitleBar>
  );
}
