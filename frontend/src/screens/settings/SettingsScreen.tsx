import { useState } from 'react';
import { useT } from '../../i18n/useT';
import { Tabs } from '../../ui';
import { AccountTab } from './AccountTab';
import { AiTab } from './AiTab';
import { OtherTab } from './OtherTab';

type SettingsTab = 'account' | 'ai' | 'other';

/** The account centre: the account with its credits, the AI service, and the other settings. */
export function SettingsScreen() {
  const t = useT();
  const [tab, setTab] = useState<SettingsTab>('account');
  const tabs = [
    { key: 'account', label: t('settings.tabAccount') },
    { key: 'ai', label: t('settings.tabAi') },
    { key: 'other', label: t('settings.tabOther') },
  ] as const;
  return (
    <div className="vm-slide mx-auto max-w-[760px] px-8 pt-4 pb-10" data-settings-tab={tab}>
      <h1 className="text-[26px] font-bold">{t('nav.settings')}</h1>
      <Tabs tabs={tabs} value={tab} onChange={setTab} className="mt-4 mb-5" />
      {tab === 'account' && <AccountTab />}
      {tab === 'ai' && <AiTab />}
      {tab === 'other' && <OtherTab />}
    </div>
  );
}
