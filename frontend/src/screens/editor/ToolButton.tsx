import { createContext, useContext, type ReactNode } from 'react';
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
  /** What a press does now, for a button whose action changes in place (play/pause). */
  action?: string;
  className?: string;
}

/** Set by a bar too narrow for its buttons' labels: they are left to screen readers and tooltips. */
export const IconsOnly = createContext(false);

/** A compact button of the editor's bars: an icon and a short label. */
export function ToolButton({ label, title, icon, onClick, disabled, danger, spinning, action, className = '' }: ToolButtonProps) {
  const iconOnly = useContext(IconsOnly) && icon !== undefined;
  return (
    <Button
      variant={danger ? 'danger' : 'secondary'}
      title={title ?? (iconOnly ? label : undefined)}
      aria-label={label ? undefined : title}
      disabled={disabled}
      action={action}
      onClick={(e) => onClick(e.currentTarget)}
      className={`flex shrink-0 items-center gap-1 px-2.5! py-1.5! text-[12px]! ${className}`}
    >
      {icon && <span className={`flex ${spinning ? 'animate-spin' : ''}`}>{icon}</span>}
      {label && <span className={iconOnly ? 'sr-only' : 'whitespace-nowrap'}>{label}</span>}
    </Button>
  );
}
