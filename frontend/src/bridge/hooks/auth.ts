import { useEffect } from 'react';
import { useQuery, useQueryClient, type QueryClient } from '@tanstack/react-query';
import { authApi, type EstimateOptions } from '../api/auth';
import { queryKeys } from '../queryKeys';
import { onSpent } from '../spending';

/** One subscription a cache, however many screens show the balance at once. */
const followers = new WeakMap<QueryClient, { users: number; stop: () => void }>();

/** While shown, the balance is read again after every paid call, whichever screen made it. */
function useBalanceFollowsSpending(): void {
  const client = useQueryClient();
  useEffect(() => {
    const follower = followers.get(client) ?? {
      users: 0,
      stop: onSpent(() => void client.invalidateQueries({ queryKey: queryKeys.authStatus() })),
    };
    follower.users += 1;
    followers.set(client, follower);
    return () => {
      follower.users -= 1;
      if (follower.users > 0) return;
      follower.stop();
      followers.delete(client);
    };
  }, [client]);
}

/** The account and its balance. */
export function useAuthStatus() {
  useBalanceFollowsSpending();
  return useQuery({ queryKey: queryKeys.authStatus(), queryFn: () => authApi.authStatus() });
}

const ESTIMATE_FRESH_MS = 30_000;

/** What a job would cost; equal parameters share one request for 30 s, and a failure is not retried. */
export const useEstimate = (kind: string, params: EstimateOptions = {}) =>
  useQuery({
    queryKey: queryKeys.estimate(kind, params),
    queryFn: () => authApi.aiEstimate(kind, params),
    retry: false,
    staleTime: ESTIMATE_FRESH_MS,
  });
