import { useQuery } from '@tanstack/react-query';
import { authApi } from '../../bridge/api/auth';
import { settingsApi } from '../../bridge/api/settings';
import { useAuthStatus } from '../../bridge/hooks';
import { queryKeys } from '../../bridge/queryKeys';

export const USAGE_LINE_DAYS = 30;

export const useStoredSettings = () => useQuery({ queryKey: queryKeys.settings(), queryFn: () => settingsApi.settingsGet() });

/** Signed in as far as the native side knows; false while auth_status has not answered. */
export function useSignedIn(): boolean {
  return useAuthStatus().data?.logged_in === true;
}

/** The cloud's model lists, only for a signed-in account; a failure hides the pickers. */
export function useAiModels() {
  const signedIn = useSignedIn();
  return useQuery({ queryKey: queryKeys.aiModels(), queryFn: () => settingsApi.aiModels(), enabled: signedIn, retry: false });
}

/** The account line's 30-day totals; a failure hides the line. */
export function useUsageLine() {
  const signedIn = useSignedIn();
  return useQuery({
    queryKey: queryKeys.usage(),
    queryFn: () => authApi.aiUsageSummary(USAGE_LINE_DAYS),
    enabled: signedIn,
    retry: false,
  });
}
