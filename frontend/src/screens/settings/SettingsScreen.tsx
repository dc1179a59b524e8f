import { useT } from '../../i18n/useT';
import { LanguageField } from './LanguageField';
import { LogoutButton } from './LogoutButton';

/**
 * The account centre. For now it offers signing out and the interface language; the account
 * details, AI settings, credits and the MCP panel arrive with the settings screens.
 */
export function SettingsScreen() {
  const t = useT();
  return (
    <div className="vm-slide mx-auto max-w-[760px] px-8 pt-4 pb-10" data-placeholder="nav.settings">
      <h1 className="text-[26px] font-bold">{t('nav.settings')}</h1>
      <section className="mt-6 flex items-center justify-between rounded-xl border border-line bg-card p-5">
        <h2 className="text-[15px] font-bold">{t('settings.account')}</h2>
        <LogoutButton />
      </section>
      <section className="mt-4 rounded-xl border border-line bg-card p-5">
        <h2 className="mb-4 text-[15px] font-bold">{t('settings.general')}</h2>
        <LanguageField />
      </section>
    </div>
  );
}
