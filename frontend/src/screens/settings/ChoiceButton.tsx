import type { ReactNode } from 'react';

export interface ChoiceButtonProps {
  chosen: boolean;
  onClick: () => void;
  title?: string;
  children: ReactNode;
}

/** One choice of a row of choices; the chosen one is marked in the accent colour. */
export function ChoiceButton({ chosen, onClick, title, children }: ChoiceButtonProps) {
  return (
    <button
      type="button"
      title={title}
      aria-pressed={chosen}
      onClick={onClick}
      className={`rounded-lg border px-3 py-1.5 text-[12px] ${chosen ? 'border-accent bg-accent/10 text-accent' : 'border-line-btn text-t2 hover:text-t1'}`}
    >
      {children}
    </button>
  );
}
