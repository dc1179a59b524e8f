import { ScanSearch } from 'lucide-react';
import { useT } from '../../i18n/useT';
import { Button } from '../../ui';

/** The button that opens the AI review of a script or a shot. */
export function ReviewButton({ onClick, disabled, className }: { onClick: () => void; disabled?: boolean; className?: string }) {
  const t = useT();
  return (
    <Button variant="secondary" disabled={disabled} onClick={onClick} className={`whitespace-nowrap ${className ?? ''}`}>
      <span className="inline-flex items-center gap-1.5">
        <ScanSearch size={14} aria-hidden />
        {t('review.button')}
      </span>
    </Button>
  );
}
