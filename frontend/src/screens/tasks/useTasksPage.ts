import { useState } from 'react';
import { keepPreviousData, useQuery } from '@tanstack/react-query';
import { taskApi } from '../../bridge/api/task';
import { useTaskStats } from '../../bridge/hooks';
import { queryKeys } from '../../bridge/queryKeys';
import { screenRead } from '../../bridge/screenRead';
import { clampPage, pageCount, TASKS_PAGE_SIZE } from './tasksModel';

const REREAD_MS = 5000;

/**
 * The statistics, the count and one page of tasks, read again together every 5 s while the page
 * is shown (and after any action or task event, which make all three stale at once).
 */
export function useTasksPage() {
  const [page, setPage] = useState(0);
  const stats = useTaskStats(REREAD_MS);
  const count = useQuery({ queryKey: queryKeys.taskCount(), queryFn: () => taskApi.taskCount(), refetchInterval: REREAD_MS });
  const pages = pageCount(count.data);
  // Tasks went away under the last page: show the new last one.
  const shown = clampPage(page, pages);
  if (shown !== page) setPage(shown);
  const tasks = useQuery({
    queryKey: queryKeys.tasks(shown),
    queryFn: () => taskApi.taskList(TASKS_PAGE_SIZE, shown * TASKS_PAGE_SIZE),
    refetchInterval: REREAD_MS,
    placeholderData: keepPreviousData,
    ...screenRead,
  });
  return {
    stats: stats.data,
    count: count.data ?? 0,
    /** The shown page's read: its tasks once read. */
    read: tasks,
    /** When the shown page was read: the day its times are told against. */
    readAt: tasks.dataUpdatedAt,
    page: shown,
    pages,
    previous: () => setPage(Math.max(0, shown - 1)),
    next: () => setPage(Math.min(pages - 1, shown + 1)),
  };
}
