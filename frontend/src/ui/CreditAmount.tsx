import { Gem } from 'lucide-react';

export function CreditAmount({ value, iconSize = 13, className = '' }: { value: number | string; iconSize?: number; className?: string }) {
  return (
    <span className={`inline-flex items-center gap-1 ${className}`}>
      <Gem size={iconSize} color="#4d9bf5" aria-hidden />
      <span className="font-mono">{value}</span>
    </span>
  );
}
