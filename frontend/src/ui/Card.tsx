import type { ReactNode } from 'react';

/** The bordered panel that screens group their content in. */
export function Card({ children, className = '' }: { children?: ReactNode; className?: string }) {
  return <div className={`rounded-xl border border-line bg-card p-5 ${className}`}>{children}</div>;
}
