import { useState } from 'react';
import { keepPreviousData, useQuery } from '@tanstack/react-query';
import { taskApi } from '../../bridge/api/task';
import { useAuthStatus, useSettings, useTaskStats } from '../../bridge/hooks';
import { queryKeys } from '../../bridge/queryKeys';
import { screenRead } from '../../bridge/screenRead';
import { clampPage, heldPage, pageCount, TASKS_PAGE_SIZE, type Whereabouts } from './tasksModel';
import { useHeldRows } from './useHeldRows';

const REREAD_MS = 5000;

/**
 * The statistics, the count and one page of tasks, read again together every 5 s while the page
 * is shown (and after any action or task event, which make all three stale at once). Rows under
 * the pointer or the keyboard stay in their places; tasks that came meanwhile wait, counted.
 * The settings are read again with them: a row's advice follows the service set, which another
 * tab, an agent or a command may change without an event (the account then follows the address).
 */
export function useTasksPage() {
  const [page, setPage] = useState(0);
  const [reach, setReach] = useState(TASKS_PAGE_SIZE);
  const stats = useTaskStats(REREAD_MS);
  const service = useSettings(REREAD_MS).data?.server_base_url;
  const account = useAuthStatus().data;
  const here: Whereabouts = { service, email: account ? (account.logged_in ? account.email : null) : undefined };
  const count = useQuery({ queryKey: queryKeys.taskCount(), queryFn: () => taskApi.taskCount(), refetchInterval: REREAD_MS });
  const pages = pageCount(count.data);
  // Tasks went away under the last page: show the new last one.
  const shown = clampPage(page, pages);
  if (shown !== page) setPage(shown);
  const tasks = useQuery({
    queryKey: queryKeys.tasks(shown, reach),
    queryFn: () => taskApi.taskList(reach, shown * TASKS_PAGE_SIZE),
    refetchInterval: REREAD_MS,
    placeholderData: keepPreviousData,
    ...screenRead,
  });
  const latest = tasks.data ?? [];
  const hold = useHeldRows(shown, latest.slice(0, TASKS_PAGE_SIZE));
  const view = heldPage(hold.held, latest);
  // Deeper only while held: a shallower read cached from before would show fewer tasks above,
  // ask for less again, and so on back and forth.
  const nextReach = hold.held ? Math.max(reach, view.reach) : view.reach;
  if (nextReach !== reach) setReach(nextReach);
  return {
    stats: stats.data,
    count: count.data ?? 0,
    tasks: view.rows,
    /** Tasks that came above the held rows, and whether there are more than were read. */
    waiting: view.waiting,
    more: view.more,
    /** Rows are held in their places right now. */
    held: hold.held !== null,
    showWaiting: hold.show,
    holdListeners: hold.listeners,
    /** The shown page's read: its tasks once read. */
    read: tasks,
    /** When the shown page was read: the day its times are told against. */
    readAt: tasks.dataUpdatedAt,
    /** The service set and the account signed in now, which a kept job's advice follows. */
    here,
    page: shown,
    pages,
    previous: () => setPage(Math.max(0, shown - 1)),
    next: () => setPage(Math.min(pages - 1, shown + 1)),
  };
}
