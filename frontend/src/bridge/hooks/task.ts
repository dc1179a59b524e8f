import { useQuery } from '@tanstack/react-query';
import { taskApi } from '../api/task';
import { queryKeys } from '../queryKeys';

/** The task counters; `refetchInterval` re-reads them on a timer, as the page that lists the tasks does. */
export const useTaskStats = (refetchInterval?: number) =>
  useQuery({ queryKey: queryKeys.taskStats(), queryFn: () => taskApi.taskStats(), refetchInterval });
