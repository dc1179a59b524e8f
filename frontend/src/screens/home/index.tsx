import { Settings } from 'lucide-react';
import { useNavigate } from 'react-router-dom';
import { useT } from '../../i18n/useT';
import { PageTitleBar } from '../shared/PageTitleBar';

/** Route "/": the projects home. Its project grid arrives with the project screens. */
export default function HomePage() {
  const t = useT();
  const navigate = useNavigate();
  return (
    <div className="flex h-full flex-col">
      <PageTitleBar crumb={t('projects.title')} />
      <div className="vm-slide flex-1 overflow-y-auto px-8 py-6" data-placeholder="projects.title">
        <header className="flex items-end justify-between">
          <div>
            <div className="text-[11px] font-medium tracking-wider text-accent">{t('action')}</div>
            <h1 className="mt-1 text-[26px] font-bold">{t('projects.title')}</h1>
          </div>
          <button
            type="button"
            title={t('nav.settings')}
            aria-label={t('nav.settings')}
            onClick={() => navigate('/settings')}
            className="flex h-9 w-9 items-center justify-center rounded-full border border-line-btn text-t2 hover:border-t4 hover:text-t1"
          >
            <Settings size={16} aria-hidden />
          </button>
        </header>
      </div>
    </div>
  );
}
