import { useEffect } from 'react';
import { useQuery, useQueryClient, type QueryClient } from '@tanstack/react-query';
import { onAccountNews } from '../accountNews';
import { accountAsKnown, type ShownAccount } from '../accountStatus';
import { authApi, type EstimateOptions } from '../api/auth';
import type { Settings } from '../api/settings';
import { queryKeys } from '../queryKeys';

/**
 * How often the sign-in is read again while a screen shows the account and the page is visible:
 * the native side may end it meanwhile (a refused renewal, another service's address) and sends
 * no event for it.
 */
export const SIGN_IN_REREAD_MS = 20_000;

/** One subscription a cache, however many screens show the account at once. */
const followers = new WeakMap<QueryClient, { users: number; stop: () => void }>();

/** Reads the account again whenever the settings read show another service's address. */
function followServiceAddress(client: QueryClient): () => void {
  let address = client.getQueryData<Settings>(queryKeys.settings())?.server_base_url;
  return client.getQueryCache().subscribe((event) => {
    if (event.type !== 'updated' || event.query.queryHash !== JSON.stringify(queryKeys.settings())) return;
    const now = (event.query.state.data as Settings | undefined)?.server_base_url;
    if (now === address) return;
    const before = address;
    address = now;
    if (before !== undefined) void client.invalidateQueries({ queryKey: queryKeys.authStatus() });
  });
}

/**
 * While shown, the account is read again after every answer that may have changed it, whichever
 * screen made the call (see `accountNews`), and when the service's address changes.
 */
function useAccountFollowsNews(): void {
  const client = useQueryClient();
  useEffect(() => {
    const follower = followers.get(client) ?? {
      users: 0,
      stop: (() => {
        const stopNews = onAccountNews(() => void client.invalidateQueries({ queryKey: queryKeys.authStatus() }));
        const stopAddress = followServiceAddress(client);
        return () => {
          stopNews();
          stopAddress();
        };
      })(),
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

/** The account read afresh; once the service gives its details again, what was shown from before them is read again too. */
async function readAccount(client: QueryClient): Promise<ShownAccount> {
  const last = client.getQueryData<ShownAccount>(queryKeys.authStatus());
  const shown = accountAsKnown(await authApi.authStatus(), last);
  if (last?.asLastKnown && !shown.asLastKnown) {
    void client.invalidateQueries({ queryKey: queryKeys.usage() });
    void client.invalidateQueries({ queryKey: queryKeys.orders() });
  }
  return shown;
}

/** The account and its balance, as last known while the service has passing trouble. */
export function useAuthStatus() {
  const client = useQueryClient();
  useAccountFollowsNews();
  return useQuery({ queryKey: queryKeys.authStatus(), queryFn: () => readAccount(client), refetchInterval: SIGN_IN_REREAD_MS });
}

/** A sign-in or a sign-out made here: nothing known of the account before it stands for the one after. */
export const forgetAccount = (client: QueryClient): void => client.removeQueries({ queryKey: queryKeys.authStatus() });

const ESTIMATE_FRESH_MS = 30_000;

/** What a job would cost; equal parameters share one request for 30 s, and a failure is not retried. */
export const useEstimate = (kind: string, params: EstimateOptions = {}) =>
  useQuery({
    queryKey: queryKeys.estimate(kind, params),
    queryFn: () => authApi.aiEstimate(kind, params),
    retry: false,
    staleTime: ESTIMATE_FRESH_MS,
  });
