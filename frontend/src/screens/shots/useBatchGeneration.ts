import { useState } from 'react';
import { useQueryClient } from '@tanstack/react-query';
import { authApi } from '../../bridge/api/auth';
import { shotApi } from '../../bridge/api/shot';
import { queryKeys } from '../../bridge/queryKeys';
import { useT } from '../../i18n/useT';
import { requestConfirm } from '../../stores/confirm';
import { showToast } from '../../stores/toast';
import { errorMessage } from '../../bridge/errorMessage';
import { asRejection, isConnectionLoss } from '../../bridge/transport';
import { useSingleFlight } from '../../bridge/useSingleFlight';
import { t as translate } from '../../i18n/useT';
import { batchCandidates, nothingToQueue, planBatch } from './batchModel';
import { readableRows } from '../../bridge/api/listRow';

/** Why no shot of a batch was queued: a shot is refused as incomplete when its prompt is blank. */
function batchFailure(rejection: unknown): string {
  const reason = asRejection(rejection).code === 'E_PARAM' ? translate('shots.batchBlankPrompts') : errorMessage(rejection);
  return translate('shots.batchNoneQueued', { values: { reason } });
}

/**
 * Generating every shot of the episode that has no take yet. The shot list is read afresh first,
 * so a shot whose generation is still running is never queued (and paid for) a second time.
 */
export function useBatchGeneration(episodeId: string) {
  const t = useT();
  const client = useQueryClient();
  const [running, setRunning] = useState(false);

  const start = useSingleFlight(async () => {
    const shots = await client
      .fetchQuery({ queryKey: queryKeys.shots(episodeId), queryFn: () => shotApi.shotList(episodeId), staleTime: 0 })
      .catch((rejection: unknown) => {
        if (!isConnectionLoss(rejection)) showToast(errorMessage(rejection), 'error');
        return null;
      });
    if (!shots) return;
    // A damaged shot cannot be generated; the board shows it in its place.
    const readable = readableRows(shots);
    const candidates = batchCandidates(readable);
    if (candidates.length === 0) {
      showToast(t(nothingToQueue(readable) === 'stillGenerating' ? 'shots.batchStillGenerating' : 'shots.batchNone'), 'info');
      return;
    }
    const estimates = await Promise.all(
      candidates.map((shot) => authApi.aiEstimate('video', { duration_s: shot.duration_s }).catch(() => null)),
    );
    const plan = planBatch(estimates);
    if (plan.kind === 'insufficient') {
      showToast(t('shots.insufficient', { values: { balance: plan.balance } }), 'error');
      return;
    }
    const credits = plan.credits ?? t('shots.costUnknown');
    const yes = await requestConfirm({
      title: t('shots.batchTitle'),
      message: t('shots.batchMsg', { values: { count: plan.count, credits, minutes: plan.minutes } }),
      confirmText: t('shots.batchStart'),
    });
    if (!yes) return;
    setRunning(true);
    let queued = 0;
    let failure: unknown;
    for (const shot of candidates) {
      await shotApi.shotGenerate(shot.id).then(
        () => (queued += 1),
        (rejection: unknown) => (failure ??= rejection),
      );
    }
    setRunning(false);
    void client.invalidateQueries({ queryKey: queryKeys.shots(episodeId) });
    void client.invalidateQueries({ queryKey: queryKeys.tasks() });
    if (queued > 0) showToast(t('shots.batchQueued', { values: { count: queued } }), 'success');
    else showToast(batchFailure(failure), 'error');
  });

  return { start, running };
}
