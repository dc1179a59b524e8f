import { ChevronLeft, ChevronRight } from 'lucide-react';
import { useT } from '../../i18n/useT';
import { Button } from '../../ui';

export interface PagerProps {
  page: number;
  pages: number;
  onPrevious: () => void;
  onNext: () => void;
}

export function Pager({ page, pages, onPrevious, onNext }: PagerProps) {
  const t = useT();
  return (
    <div className="flex items-center justify-center gap-4">
      <Button variant="ghost" className="inline-flex items-center gap-1 !px-2" disabled={page === 0} onClick={onPrevious}>
        <ChevronLeft size={14} aria-hidden />
        {t('tasks.prevPage')}
      </Button>
      <span className="font-mono text-[12px] text-t3">{t('tasks.pageOf', { values: { cur: page + 1, total: pages } })}</span>
      <Button variant="ghost" className="inline-flex items-center gap-1 !px-2" disabled={page >= pages - 1} onClick={onNext}>
        {t('tasks.nextPage')}
        <ChevronRight size={14} aria-hidden />
      </Button>
    </div>
  );
}
