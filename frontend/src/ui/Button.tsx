import type { MouseEvent, ReactNode } from 'react';
import { useSettledPress } from './settledPress';

export type ButtonVariant = 'primary' | 'secondary' | 'ghost' | 'danger';

const variants: Record<ButtonVariant, string> = {
  primary: 'bg-accent text-on-accent hover:bg-accent-hi',
  secondary: 'border border-line-btn text-t2 hover:border-t4 hover:text-t1',
  ghost: 'text-t3 hover:text-t1',
  danger: 'border border-err/50 text-err hover:bg-err/10',
};

export interface ButtonProps {
  children?: ReactNode;
  onClick?: (e: MouseEvent<HTMLButtonElement>) => void;
  variant?: ButtonVariant;
  disabled?: boolean;
  className?: string;
  type?: 'button' | 'submit' | 'reset';
  /** Unsaved changes: the primary look on any variant while enabled. */
  dirty?: boolean;
  title?: string;
  /** The accessible name of a button that shows no words. */
  'aria-label'?: string;
  /**
   * What a press does now, for a button whose action changes in place: a new action that lands
   * under the pointer waits a moment before it takes a press (see useSettledPress).
   */
  action?: string;
}

export function Button({
  children,
  onClick,
  variant = 'primary',
  disabled,
  className = '',
  type = 'button',
  dirty,
  title,
  'aria-label': ariaLabel,
  action,
}: ButtonProps) {
  const { ref, onClickCapture } = useSettledPress<HTMLButtonElement>(action);
  const look = dirty && !disabled ? variants.primary : variants[variant];
  return (
    <button
      ref={ref}
      onClickCapture={onClickCapture}
      type={type}
      title={title}
      aria-label={ariaLabel}
      onClick={onClick}
      disabled={disabled}
      className={`rounded-btn px-4 py-2 text-[13px] font-medium transition-colors duration-150 disabled:cursor-not-allowed disabled:opacity-45 ${look} ${className}`}
    >
      {children}
    </button>
  );
}
