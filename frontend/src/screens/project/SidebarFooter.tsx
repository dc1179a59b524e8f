import { ChevronRight } from 'lucide-react';
import { useT } from '../../i18n/useT';
import { Avatar, CreditAmount } from '../../ui';
import { useAccount } from '../shared/useAccount';
import { boundedText } from '../../lib/boundedText';

/** The project's style bible, when it has one, and the way to the account. */
export function SidebarFooter({ stylePrompt, onAccount }: { stylePrompt: string; onAccount: () => void }) {
  const t = useT();
  const account = useAccount();
  return (
    <div className="mt-auto flex flex-col gap-2">
      {stylePrompt && (
        <div className="rounded-lg border border-line bg-card-deep p-2.5">
          <div className="font-mono text-[10px] tracking-wider text-accent">{t('nav.styleBible')}</div>
          <p className="mt-1 line-clamp-2 text-[11px] leading-relaxed [overflow-wrap:anywhere] text-t3">{boundedText(stylePrompt)}</p>
        </div>
      )}
      <button
        type="button"
        title={t('nav.account')}
        onClick={onAccount}
        className="flex items-center gap-2 rounded-lg px-2 py-2 text-left hover:bg-navsel"
      >
        <Avatar letter={account.letter} size={26} />
        <span className="min-w-0 flex-1">
          <span className="block truncate text-[12.5px] text-t2">{account.name}</span>
          {account.credits !== null && <CreditAmount value={account.credits} iconSize={11} className="text-[11px] text-t3" />}
        </span>
        <ChevronRight size={14} aria-hidden className="text-t4" />
      </button>
    </div>
  );
}
