import type { ReactNode } from 'react';

export interface ToggleChipProps {
  selected: boolean;
  onClick: () => void;
  children: ReactNode;
  disabled?: boolean;
  className?: string;
}

/** One choice of a small set (mode, quality, ratio, gender): the chosen one in the accent colour. */
export function ToggleChip({ selected, onClick, children, disabled, className = '' }: ToggleChipProps) {
  return (
    <button
      type="button"
      aria-pressed={selected}
      disabled={disabled}
      onClick={onClick}
      className={`rounded-md border px-3 py-1 text-[12px] disabled:opacity-45 ${selected ? 'border-accent text-accent' : 'border-line-btn text-t3 hover:text-t1'} ${className}`}
    >
      {children}
    </button>
  );
}
