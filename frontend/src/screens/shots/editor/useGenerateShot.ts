import { useQueryClient } from '@tanstack/react-query';
import { shotApi, type ShotDTO } from '../../../bridge/api/shot';
import { takeApi } from '../../../bridge/api/take';
import { mediaSrc } from '../../../bridge/media';
import { queryKeys } from '../../../bridge/queryKeys';
import { hasEnded } from '../../../bridge/taskListener';
import { useCommand } from '../../../bridge/useCommand';
import { t } from '../../../i18n/useT';
import { extractLastFrame } from '../../../lib/image';
import { showToast } from '../../../stores/toast';
import { continuationTake } from '../generationModel';
import { isGenerating } from '../shotBoardModel';

/** The last frame of the previous shot's newest video take; none (with a warning) when it cannot be had. */
function lastFrameOf(previousShotId: string): Promise<string | undefined> {
  return takeApi
    .takeList(previousShotId)
    .then((takes) => {
      const take = continuationTake(takes);
      return take ? extractLastFrame(mediaSrc(take.file_path)) : undefined;
    })
    .catch(() => {
      showToast(t('shots.continueFail'), 'warning');
      return undefined;
    });
}

export interface GenerateRequest {
  duration: number;
  override: string | null;
  /** Set when the shot continues from the previous one. */
  previousShotId?: string;
}

/** Queues the shot's generation: its unsaved duration is stored first, then the request goes out. */
export function useGenerateShot(shot: ShotDTO) {
  const client = useQueryClient();
  const command = useCommand(
    async ({ duration, override, previousShotId }: GenerateRequest) => {
      if (duration !== shot.duration_s) await shotApi.shotUpdate(shot.id, { duration_s: duration });
      const firstFrame = previousShotId ? await lastFrameOf(previousShotId) : undefined;
      return shotApi.shotGenerate(shot.id, override ?? undefined, firstFrame);
    },
    {
      invalidate: [queryKeys.shots(shot.episode_id), queryKeys.compose(shot.id), queryKeys.tasks()],
      singleFlight: true,
      onSuccess: (taskId) => {
        // Refused at once, the task has already been told as failed: it is not queued.
        if (hasEnded(taskId)) return;
        // The task is stored as queued: the button stays off from now, not from the next read.
        client.setQueryData<ShotDTO[]>(queryKeys.shots(shot.episode_id), (list) =>
          list?.map((entry) => (entry.id === shot.id ? { ...entry, last_task_status: 'queued' } : entry)),
        );
        showToast(t('shots.generating'), 'info');
      },
    },
  );
  // The cache is read at the click: a second click can come before the queued state is drawn.
  const generate = (request: GenerateRequest) => {
    const cached = client.getQueryData<ShotDTO[]>(queryKeys.shots(shot.episode_id))?.find((entry) => entry.id === shot.id);
    return isGenerating(cached?.last_task_status) ? Promise.resolve(undefined) : command.run(request);
  };
  return { generate, pending: command.pending };
}
