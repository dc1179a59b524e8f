import { Coins } from 'lucide-react';

export interface CostBadgeProps {
  credits: number;
  /** Set when the balance does not cover the cost: the badge turns red with this hover title. */
  insufficientTitle?: string;
  className?: string;
}

/** What a job will cost, in credits. */
export function CostBadge({ credits, insufficientTitle, className = '' }: CostBadgeProps) {
  const short = insufficientTitle !== undefined;
  return (
    <span
      title={insufficientTitle}
      data-insufficient={short || undefined}
      className={`inline-flex items-center gap-1 font-mono ${short ? 'text-err' : 'text-[#4d9bf5]'} ${className}`}
    >
      <Coins size={13} aria-hidden />
      {credits}
    </span>
  );
}
