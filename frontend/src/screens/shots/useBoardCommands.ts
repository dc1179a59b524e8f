import { aiApi } from '../../bridge/api/ai';
import { shotApi, type ShotDTO } from '../../bridge/api/shot';
import { queryKeys } from '../../bridge/queryKeys';
import { useCommand } from '../../bridge/useCommand';
import { useT } from '../../i18n/useT';
import { requestConfirm } from '../../stores/confirm';
import { useSingleFlight } from '../../bridge/useSingleFlight';
import { useStoredWrite } from './useStoredWrite';

/** The shot list's own writes: a new shot, an AI-written next shot, and deleting a shot. */
export function useBoardCommands(episodeId: string, select: (shotId: string) => void) {
  const t = useT();
  const touched = () => [queryKeys.shots(episodeId)];
  const create = useStoredWrite((id: string) => shotApi.shotCreate(id), touched, {
    onSuccess: (shot) => select(shot.id),
    singleFlight: true,
  });
  const aiContinue = useCommand((id: string) => aiApi.shotAiContinue(id), {
    invalidate: touched,
    successKey: 'shots.aiContinued',
    codeKeys: { E_QUOTA: 'ai.llmLimit' },
    errorKey: 'ai.suggestFailed',
    onSuccess: (shot) => select(shot.id),
    singleFlight: true,
  });
  const remove = useStoredWrite((id: string) => shotApi.shotDelete(id), touched, {
    successKey: 'shots.deleted',
    errorKey: 'errors.unknown',
  });

  const confirmDelete = useSingleFlight(async (shot: ShotDTO) => {
    const yes = await requestConfirm({ title: t('shots.delete'), message: t('shots.deleteConfirm'), danger: true });
    if (yes) await remove.run(shot.id);
  });

  return {
    create: () => create.run(episodeId),
    creating: create.pending,
    aiContinue: () => aiContinue.run(episodeId),
    continuing: aiContinue.pending,
    remove: confirmDelete,
    removing: remove.pending,
  };
}
