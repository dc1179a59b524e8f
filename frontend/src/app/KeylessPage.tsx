import { useEffect } from 'react';
import { onKeyChange } from '../bridge/pageKey';
import { NO_PAGE_KEY } from '../bridge/transport';
import { useT } from '../i18n/useT';
import { removePrepaint } from '../lib/prepaint';
import { Logo } from '../ui';

/**
 * A served tab whose origin holds no key: every call would be refused, so it shows no screen
 * (no list, balance or version it could not read) and says how to get one. The key that opening
 * the printed address hands another tab starts the program here too.
 */
export function KeylessPage() {
  const t = useT();
  useEffect(() => {
    removePrepaint();
    return onKeyChange(() => location.reload());
  }, []);
  return (
    <main data-keyless-page className="flex min-h-screen flex-col items-center justify-center gap-4 bg-app px-6 text-center">
      <Logo className="h-12 w-12" />
      <h1 className="text-[16px] font-semibold text-t1">{t('brandName')}</h1>
      <p role="alert" className="max-w-[440px] text-[13px] leading-relaxed text-t2">
        {t(`errors.${NO_PAGE_KEY}`)}
      </p>
    </main>
  );
}
