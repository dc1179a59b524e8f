import { useQuery } from '@tanstack/react-query';
import { authApi, type EstimateOptions } from '../api/auth';
import { queryKeys } from '../queryKeys';

export const useAuthStatus = () => useQuery({ queryKey: queryKeys.authStatus(), queryFn: () => authApi.authStatus() });

const ESTIMATE_FRESH_MS = 30_000;

/** What a job would cost; equal parameters share one request for 30 s, and a failure is not retried. */
export const useEstimate = (kind: string, params: EstimateOptions = {}) =>
  useQuery({
    queryKey: queryKeys.estimate(kind, params),
    queryFn: () => authApi.aiEstimate(kind, params),
    retry: false,
    staleTime: ESTIMATE_FRESH_MS,
  });
