import { Link } from 'react-router-dom';
import { useAuthStatus } from '../../bridge/hooks';
import { useT } from '../../i18n/useT';
import { Card, CreditAmount } from '../../ui';
import { BillingBlock } from './billing/BillingBlock';
import { LogoutButton } from './LogoutButton';
import { useUsageLine } from './useSettingsData';

/** The account card: who is signed in, the balance, the 30-day usage and the credits block; or the guest text. */
export function AccountTab() {
  const t = useT();
  const status = useAuthStatus().data;
  const usage = useUsageLine().data;
  return (
    <Card>
      <h2 className="mb-4 text-[15px] font-bold">{t('settings.account')}</h2>
      {status?.logged_in ? (
        <>
          <div className="flex items-start justify-between gap-4">
            <div className="flex min-w-0 flex-col gap-1.5">
              <div className="text-[13px] [overflow-wrap:anywhere]">
                {t('settings.loggedInAs')}
                {t('settings.colon')}
                <span className="font-mono text-accent">{status.email || status.sign_in?.account_email || '—'}</span>
              </div>
              <div data-credits className="font-mono text-[12px] text-t2">
                {t('settings.credits')}
                {t('settings.colon')}
                <CreditAmount value={status.credits ?? 0} />
              </div>
              {usage && (
                <div data-usage className="font-mono text-[12px] text-t3">
                  {t('settings.usage')}
                  {t('settings.colon')}
                  {t('settings.usageCalls', { values: { calls: usage.total_calls, credits: usage.total_credits } })}
                </div>
              )}
            </div>
            <LogoutButton />
          </div>
          <BillingBlock />
        </>
      ) : (
        <div className="flex items-center justify-between gap-4">
          <p className="text-[13px] text-t3">{t('settings.notLoggedIn')}</p>
          <Link to="/login" className="rounded-btn bg-accent px-4 py-2 text-[13px] font-medium text-on-accent hover:bg-accent-hi">
            {t('settings.toLogin')}
          </Link>
        </div>
      )}
    </Card>
  );
}
