import type { ReactNode } from 'react';
import { Card } from './Card';

export interface SectionProps {
  title: ReactNode;
  /** Controls at the right of the heading. */
  actions?: ReactNode;
  children?: ReactNode;
  className?: string;
}

/** A card with a heading row: the blocks of the settings and account pages. */
export function Section({ title, actions, children, className = '' }: SectionProps) {
  return (
    <Card className={className}>
      <section>
        <div className="flex items-center justify-between gap-4">
          <h2 className="text-[15px] font-bold">{title}</h2>
          {actions}
        </div>
        {children !== undefined && <div className="mt-4">{children}</div>}
      </section>
    </Card>
  );
}
