import { useQueryClient } from '@tanstack/react-query';
import { shotApi, type ShotDTO, type ShotUpdate } from '../../../bridge/api/shot';
import { queryKeys } from '../../../bridge/queryKeys';
import { composeInputs } from '../useShotQueries';
import { useStoredWrite } from '../useStoredWrite';

const sameInputs = (a: ShotDTO, b: ShotDTO) => JSON.stringify(composeInputs(a)) === JSON.stringify(composeInputs(b));

/**
 * The shot editor's writes. The stored shot answers each one and goes straight into the list,
 * so the prompt preview (keyed by the stored texts and picks) follows at once; when the write
 * left those unchanged the preview is asked again instead.
 */
export function useShotWrites(shot: ShotDTO) {
  const client = useQueryClient();
  const listKey = queryKeys.shots(shot.episode_id);
  const touched = () => [listKey, queryKeys.compose(shot.id)];
  const take = (stored: ShotDTO) => {
    const before = client.getQueryData<ShotDTO[]>(listKey)?.find((entry) => entry.id === stored.id);
    client.setQueryData<ShotDTO[]>(listKey, (list) => list?.map((entry) => (entry.id === stored.id ? stored : entry)));
    void client.invalidateQueries({ queryKey: listKey });
    const keyMoved = before !== undefined && !sameInputs(before, stored);
    void client.invalidateQueries({ queryKey: queryKeys.compose(shot.id), refetchType: keyMoved ? 'none' : 'active' });
  };
  const update = useStoredWrite((patch: ShotUpdate, basedOn?: ShotUpdate) => shotApi.shotUpdate(shot.id, patch, basedOn), touched, {
    invalidate: [],
    onSuccess: take,
    codeKeys: { E_TEXT_CHANGED: 'textChoice.storedElsewhere' },
  });
  // A store of the typed texts runs its writes itself (a refused one is asked about and written
  // again); its outcome goes through the same feedback as a single write.
  const storeTexts = useStoredWrite((settle: () => Promise<ShotDTO | undefined>) => settle(), touched, {
    invalidate: [],
    onSuccess: (stored) => stored && take(stored),
  });
  const setAssets = useStoredWrite(
    (assetIds: string[]) =>
      shotApi.shotSetAssets(
        shot.id,
        assetIds.map((asset_id) => ({ asset_id })),
      ),
    touched,
    { invalidate: [], onSuccess: take },
  );
  /** The shot's picks as last stored, even when the editor has not rendered them yet. */
  const storedPicks = () => client.getQueryData<ShotDTO[]>(listKey)?.find((entry) => entry.id === shot.id)?.assets ?? shot.assets;
  return { update: update.run, storeTexts: storeTexts.run, setAssets: setAssets.run, storedPicks };
}
