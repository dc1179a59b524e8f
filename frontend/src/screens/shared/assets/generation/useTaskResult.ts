import { useQuery } from '@tanstack/react-query';
import { assetApi } from '../../../../bridge/api/asset';
import { queryKeys } from '../../../../bridge/queryKeys';
import { POLL_MS, pollState } from './genModel';

/**
 * A task's images so far, asked again every 2.5 s until it ends or holds the expected number;
 * a failed read is asked again the same way, without a message. No task: nothing.
 */
export function useTaskResult(taskId: string | undefined, expected: number) {
  const query = useQuery({
    queryKey: queryKeys.genTaskResult(taskId ?? ''),
    queryFn: () => assetApi.genTaskResult(taskId!),
    enabled: taskId !== undefined,
    retry: false,
    staleTime: Infinity,
    refetchInterval: (q) => (pollState(q.state.data, expected).done ? false : POLL_MS),
  });
  const result = taskId === undefined ? undefined : query.data;
  return { takes: result?.takes ?? [], ...pollState(result, expected) };
}
