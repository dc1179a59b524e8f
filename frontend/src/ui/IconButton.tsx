import type { ButtonHTMLAttributes, ReactNode } from 'react';

export interface IconButtonProps extends Omit<ButtonHTMLAttributes<HTMLButtonElement>, 'type' | 'title' | 'aria-label' | 'aria-pressed'> {
  /** The tooltip and the accessible name, which the icon alone does not give. */
  label: string;
  /** The icon, hidden from screen readers by the caller. */
  children: ReactNode;
  /** A toggle's state; left out for a plain action. */
  pressed?: boolean;
  /** The look and the place; without it, a small plain icon. */
  className?: string;
}

/** A button that shows only an icon: its label is both its tooltip and its name. */
export function IconButton({
  label,
  pressed,
  className = 'rounded p-1 text-t2 hover:text-t1 disabled:opacity-45',
  children,
  ...rest
}: IconButtonProps) {
  return (
    <button type="button" title={label} aria-label={label} aria-pressed={pressed} className={className} {...rest}>
      {children}
    </button>
  );
}
