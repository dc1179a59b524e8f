import { useEffect, useState } from 'react';
import { appVersion } from '../../bridge/shell';
import { checkForUpdates } from '../../bridge/updater';
import { useT } from '../../i18n/useT';
import { Button, Field } from '../../ui';

/** The application's version, asked anew each time the row is shown, and the interactive update check. */
export function VersionRow() {
  const t = useT();
  const [version, setVersion] = useState<string | null>(null);
  const [checking, setChecking] = useState(false);

  useEffect(() => {
    let alive = true;
    appVersion()
      .then((v) => alive && setVersion(v || null))
      .catch(() => undefined);
    return () => {
      alive = false;
    };
  }, []);

  const check = () => {
    setChecking(true);
    // Reports every outcome in its own message dialogs and never fails.
    void checkForUpdates(false).then(() => setChecking(false));
  };

  return (
    <Field group label={t('settings.version')}>
      <div className="flex items-center justify-between gap-4">
        <span data-version className="font-mono text-[13px] text-t2">
          {version ? `星澜影坊 · v${version}` : '—'}
        </span>
        <Button variant="secondary" disabled={checking} onClick={check}>
          {checking ? t('settings.checking') : t('settings.checkUpdate')}
        </Button>
      </div>
    </Field>
  );
}
