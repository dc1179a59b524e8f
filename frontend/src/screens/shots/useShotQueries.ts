import { useQuery } from '@tanstack/react-query';
import { authApi } from '../../bridge/api/auth';
import { shotApi, type ShotDTO } from '../../bridge/api/shot';
import { takeApi } from '../../bridge/api/take';
import { queryKeys } from '../../bridge/queryKeys';
import { screenRead } from '../../bridge/screenRead';

/** The episode's shots in board order; idle while no episode is shown. */
export const useShots = (episodeId: string | undefined) =>
  useQuery({
    queryKey: queryKeys.shots(episodeId ?? ''),
    queryFn: () => shotApi.shotList(episodeId ?? ''),
    enabled: episodeId !== undefined,
    ...screenRead,
  });

/** The stored parts of a shot that its composed prompt depends on. */
export const composeInputs = (shot: ShotDTO) => ({
  assetIds: shot.assets.map((entry) => entry.asset_id),
  actionPrompt: shot.action_prompt,
  dialogue: shot.dialogue,
});

export type ComposeInputs = ReturnType<typeof composeInputs>;

export const useComposedPrompt = (shotId: string, stored: ComposeInputs) =>
  useQuery({ queryKey: queryKeys.compose(shotId, stored), queryFn: () => shotApi.shotComposePrompt(shotId) });

export const useTakes = (shotId: string) => useQuery({ queryKey: queryKeys.takes(shotId), queryFn: () => takeApi.takeList(shotId) });

/** The cost of one video of this length; cached per duration, a failure is not retried. */
export const useVideoEstimate = (durationS: number) =>
  useQuery({
    queryKey: queryKeys.videoEstimate(durationS),
    queryFn: () => authApi.aiEstimate('video', { duration_s: durationS }),
    retry: false,
  });
