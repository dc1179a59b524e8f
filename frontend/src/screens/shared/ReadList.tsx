import type { ReactNode } from 'react';
import type { UseQueryResult } from '@tanstack/react-query';
import { errorMessage } from '../../bridge/errorMessage';
import { useT } from '../../i18n/useT';
import { Button, Spinner } from '../../ui';

export interface ReadListProps<T> {
  read: Pick<UseQueryResult<T, unknown>, 'data' | 'isError' | 'error' | 'refetch'>;
  /** The list, once it was read (empty or not). */
  children: (data: T) => ReactNode;
}

/**
 * A list is shown only once it was read: a list still being read shows a spinner, and one whose
 * read failed says so with a way to read again. Its empty state never stands for data not read.
 */
export function ReadList<T>({ read, children }: ReadListProps<T>) {
  const t = useT();
  if (read.data !== undefined) return children(read.data);
  if (read.isError) {
    return (
      <div data-list-unread className="flex flex-col items-center gap-3 py-16 text-center text-[13px] text-t3">
        {t('common.listUnread', { values: { reason: errorMessage(read.error) } })}
        <Button variant="secondary" onClick={() => void read.refetch()}>
          {t('common.retry')}
        </Button>
      </div>
    );
  }
  return (
    <div data-list-reading className="flex justify-center py-16 text-t3">
      <Spinner />
    </div>
  );
}
