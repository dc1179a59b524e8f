import { PackagePlus, Settings } from 'lucide-react';
import { useT } from '../../i18n/useT';
import { Avatar, CreditAmount, IconButton } from '../../ui';
import { useAccount } from '../shared/useAccount';

export interface HomeHeaderProps {
  onSettings: () => void;
  onImport: () => void;
  importing: boolean;
}

const roundButton =
  'flex h-9 w-9 items-center justify-center rounded-full border border-line-btn text-t2 hover:border-t4 hover:text-t1 disabled:cursor-not-allowed disabled:opacity-45';

/** The heading, and who is signed in with the way to the account, and the package import. */
export function HomeHeader({ onSettings, onImport, importing }: HomeHeaderProps) {
  const t = useT();
  const account = useAccount();
  return (
    <header className="flex items-end justify-between gap-6">
      <div className="min-w-0">
        <div className="flex items-center gap-2 text-[11px] font-medium tracking-wider text-accent">
          <span aria-hidden className="h-px w-6 bg-accent" />
          {t('action')}
        </div>
        <h1 className="mt-1 text-[26px] font-bold">{t('projects.title')}</h1>
      </div>
      <div className="flex shrink-0 items-center gap-3">
        <div data-account-chip className="flex items-center gap-2 rounded-full border border-line bg-card py-1 pr-3 pl-1">
          <Avatar letter={account.letter} />
          <span className="max-w-[140px] truncate text-[12.5px] text-t2">{account.name}</span>
          {account.credits !== null && <CreditAmount value={account.credits} className="text-[12px] text-t1" />}
        </div>
        <IconButton label={t('nav.settings')} onClick={onSettings} className={roundButton}>
          <Settings size={16} aria-hidden />
        </IconButton>
        <IconButton label={t('pkg.import')} onClick={onImport} disabled={importing} className={roundButton}>
          <PackagePlus size={16} aria-hidden />
        </IconButton>
      </div>
    </header>
  );
}
