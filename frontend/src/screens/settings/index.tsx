import { ArrowLeft } from 'lucide-react';
import { Link } from 'react-router-dom';
import { useT } from '../../i18n/useT';
import { PageTitleBar } from '../shared/PageTitleBar';
import { SettingsScreen } from './SettingsScreen';

/** Route "/settings": title bar, the way back to the projects, the settings screen. */
export default function SettingsPage() {
  const t = useT();
  return (
    <div className="flex h-full flex-col">
      <PageTitleBar crumb={t('nav.account')} />
      <div className="flex-1 overflow-y-auto">
        <Link to="/" className="mt-4 ml-8 inline-flex items-center gap-1 text-[12px] text-t3 hover:text-accent">
          <ArrowLeft size={14} aria-hidden />
          {t('nav.backToProjects')}
        </Link>
        <SettingsScreen />
      </div>
    </div>
  );
}
