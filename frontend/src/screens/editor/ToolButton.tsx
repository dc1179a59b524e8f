import type { ReactNode } from 'react';
import { Button } from '../../ui';

export interface ToolButtonProps {
  label?: string;
  /** The tooltip, and the name of a button without a label. */
  title?: string;
  icon?: ReactNode;
  onClick: (anchor: HTMLElement) => void;
  disabled?: boolean;
  danger?: boolean;
  /** The icon turns while the button's work runs. */
  spinning?: boolean;
  className?: string;
}

/** A compact button of the editor's bars: an icon and a short label. */
export function ToolButton({ label, title, icon, onClick, disabled, danger, spinning, className = '' }: ToolButtonProps) {
  return (
    <Button
      variant={danger ? 'danger' : 'secondary'}
      title={title}
      aria-label={label ? undefined : title}
      disabled={disabled}
      onClick={(e) => onClick(e.currentTarget)}
      className={`flex shrink-0 items-center gap-1 px-2.5! py-1.5! text-[12px]! ${className}`}
    >
      {icon && <span className={`flex ${spinning ? 'animate-spin' : ''}`}>{icon}</span>}
      {label}
    </Button>
  );
}
