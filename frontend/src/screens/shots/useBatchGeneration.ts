import { useState } from 'react';
import { useQueryClient } from '@tanstack/react-query';
import { authApi } from '../../bridge/api/auth';
import { shotApi } from '../../bridge/api/shot';
import { errorMessage } from '../../bridge/errorMessage';
import { queryKeys } from '../../bridge/queryKeys';
import { useT } from '../../i18n/useT';
import { requestConfirm } from '../../stores/confirm';
import { showToast } from '../../stores/toast';
import { batchCandidates, planBatch } from './batchModel';
import { useSingleFlight } from '../../bridge/useSingleFlight';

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
        showToast(errorMessage(rejection), 'error');
        return null;
      });
    if (!shots) return;
    const candidates = batchCandidates(shots);
    if (candidates.length === 0) {
      showToast(t('shots.batchNone'), 'info');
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
    for (const shot of candidates) {
      const ok = await shotApi.shotGenerate(shot.id).then(
        () => true,
        () => false,
      );
      if (ok) queued += 1;
    }
    setRunning(false);
    void client.invalidateQueries({ queryKey: queryKeys.shots(episodeId) });
    void client.invalidateQueries({ queryKey: queryKeys.tasks() });
    showToast(t('shots.batchQueued', { values: { count: queued } }), queued > 0 ? 'success' : 'error');
  });

  return { start, running };
}
