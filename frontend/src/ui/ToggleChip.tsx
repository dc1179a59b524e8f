import type { ReactNode } from 'react';

export type ToggleChipVariant = 'plain' | 'tinted';

const looks: Record<ToggleChipVariant, { base: string; selected: string; idle: string }> = {
  plain: { base: 'rounded-md py-1', selected: 'border-accent text-accent', idle: 'border-line-btn text-t3 hover:text-t1' },
  tinted: { base: 'rounded-lg py-1.5', selected: 'border-accent bg-accent/10 text-accent', idle: 'border-line-btn text-t2 hover:text-t1' },
};

export interface ToggleChipProps {
  selected: boolean;
  onClick: () => void;
  children: ReactNode;
  disabled?: boolean;
  title?: string;
  /** `tinted`: a little larger, the chosen one on an accent-tinted ground (the settings' rows). */
  variant?: ToggleChipVariant;
  className?: string;
}

/** One choice of a small set (mode, quality, ratio, gender, language): the chosen one in the accent colour. */
export function ToggleChip({ selected, onClick, children, disabled, title, variant = 'plain', className = '' }: ToggleChipProps) {
  const look = looks[variant];
  return (
    <button
      type="button"
      title={title}
      aria-pressed={selected}
      disabled={disabled}
      onClick={onClick}
      className={`${look.base} border px-3 text-[12px] disabled:opacity-45 ${selected ? look.selected : look.idle} ${className}`}
    >
      {children}
    </button>
  );
}
