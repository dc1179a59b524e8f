import { useT } from '../../../i18n/useT';
import { CreditAmount } from '../../../ui';
import { PACKS, type Pack } from './billingModel';

export interface CreditPacksProps {
  disabled: boolean;
  onBuy: (pack: Pack) => void;
}

/** The six packs, each with its price, the credits it brings and the bonus shown. */
export function CreditPacks({ disabled, onBuy }: CreditPacksProps) {
  const t = useT();
  return (
    <div className="flex flex-wrap gap-2.5">
      {PACKS.map((pack) => (
        <button
          key={pack.credits}
          type="button"
          data-pack={pack.credits}
          disabled={disabled}
          onClick={() => onBuy(pack)}
          className="relative flex min-w-[92px] flex-col items-start gap-0.5 rounded-lg border border-line-btn px-3 py-2 text-left hover:border-accent disabled:cursor-not-allowed disabled:opacity-45"
        >
          {pack.bonus > 0 && (
            <span className="absolute -top-2 -right-2 rounded-full bg-accent px-1.5 text-[10px] text-on-accent">
              {t('billing.bonusBadge', { values: { n: pack.bonus } })}
            </span>
          )}
          <span className="font-mono text-[14px] text-accent">{t('billing.price', { values: { yuan: pack.price } })}</span>
          <CreditAmount value={pack.credits + pack.bonus} className="text-[12px]" />
          <span className="text-[10.5px] text-t4">
            {pack.bonus > 0 ? t('billing.baseBonus', { values: { base: pack.credits, bonus: pack.bonus } }) : t('billing.noBonus')}
          </span>
        </button>
      ))}
    </div>
  );
}
