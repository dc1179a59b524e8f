import { LoaderCircle } from 'lucide-react';

/** The busy icon: one turn a second. */
export function Spinner({ size = 14, className = '' }: { size?: number; className?: string }) {
  return <LoaderCircle size={size} aria-hidden className={`animate-spin ${className}`} />;
}

/** A pulsing block that holds the place of content still loading; size it through the classes. */
export function Skeleton({ className = '' }: { className?: string }) {
  return <div aria-hidden className={`animate-pulse rounded-lg bg-navsel ${className}`} />;
}
