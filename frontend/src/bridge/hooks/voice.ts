import { useQuery } from '@tanstack/react-query';
import { voiceApi } from '../api/voice';
import { queryKeys } from '../queryKeys';

/** The voice catalogue (cloned and preset voices); a failure is shown, not retried. */
export const useVoices = (enabled = true) =>
  useQuery({ queryKey: queryKeys.voices(), queryFn: () => voiceApi.list(), retry: false, enabled });
