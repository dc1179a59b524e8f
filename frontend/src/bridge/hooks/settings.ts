import { useQuery } from '@tanstack/react-query';
import { settingsApi } from '../api/settings';
import { queryKeys } from '../queryKeys';
import { useAuthStatus } from './auth';

// One hook per query key: every screen that reads these shares the same options, so what the
// cache holds never depends on which screen mounted first.

/**
 * The stored settings; `refetchInterval` re-reads them on a timer, for a screen whose advice
 * follows a setting that another tab, an agent or a command may change (it sends no event).
 */
export const useSettings = (refetchInterval?: number) =>
  useQuery({ queryKey: queryKeys.settings(), queryFn: () => settingsApi.settingsGet(), refetchInterval });

/** The cloud's model lists, only for a signed-in account; a failure is not retried and leaves them unknown. */
export function useAiModels() {
  const signedIn = useAuthStatus().data?.logged_in === true;
  return useQuery({ queryKey: queryKeys.aiModels(), queryFn: () => settingsApi.aiModels(), enabled: signedIn, retry: false });
}
