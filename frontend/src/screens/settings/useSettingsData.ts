import { useQuery } from '@tanstack/react-query';
import { authApi } from '../../bridge/api/auth';
import { useAuthStatus } from '../../bridge/hooks';
import { queryKeys } from '../../bridge/queryKeys';

export const USAGE_LINE_DAYS = 30;

/** Signed in as far as the native side knows; false while auth_status has not answered. */
export function useSignedIn(): boolean {
  return useAuthStatus().data?.logged_in === true;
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
