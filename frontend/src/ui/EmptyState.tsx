import type { ReactNode } from 'react';

export interface EmptyStateProps {
  icon?: ReactNode;
  title: ReactNode;
  hint?: ReactNode;
  /** A button that gets the user going (create the first item). */
  action?: ReactNode;
  className?: string;
}

/** What a list shows when it has nothing to show. */
export function EmptyState({ icon, title, hint, action, className = '' }: EmptyStateProps) {
  return (
    <div className={`flex flex-col items-center justify-center gap-2 py-12 text-center ${className}`}>
      {icon && <div className="text-t4">{icon}</div>}
      <div className="text-[14px] font-medium text-t2">{title}</div>
      {hint && <div className="max-w-[360px] text-[12px] text-t4">{hint}</div>}
      {action && <div className="mt-2">{action}</div>}
    </div>
  );
}
