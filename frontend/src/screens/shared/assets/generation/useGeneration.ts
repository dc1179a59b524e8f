import { useState } from 'react';
import { assetApi, type Asset } from '../../../../bridge/api/asset';
import { useAssetCommand } from '../../../../bridge/hooks';
import { useCommand } from '../../../../bridge/useCommand';
import { useSingleFlight } from '../../../../bridge/useSingleFlight';
import { t } from '../../../../i18n/useT';
import { showToast } from '../../../../stores/toast';
import { assetRecord } from '../../recordNames';
import { useFieldDrafts } from '../../useFieldDrafts';
import { memberBase, memberText, parseExtra } from '../assetModel';
import { usePictureUpload } from '../imageEditor/usePictureUpload';
import { basePrompt, requestCount, setShots, type GenMode, type Quality, type SetShot } from './genModel';

export type GenAsset = Pick<Asset, 'id' | 'project_id' | 'kind' | 'name' | 'desc_prompt' | 'extra'>;

/** The avatar as a typed field, with the extra it was read from: the base of its write is taken from there. */
const avatarField = (record: Pick<Asset, 'extra'>) => {
  const extra = parseExtra(record.extra);
  return { avatar: memberText(extra, 'avatar'), storedExtra: JSON.stringify(extra) };
};

/** The dialog's choices and the requests of both steps. */
export function useGeneration(asset: GenAsset, onDone: () => void) {
  const [step, setStep] = useState<1 | 2>(1);
  const [mode, setMode] = useState<GenMode>('text');
  const [refUrl, setRefUrl] = useState<string>();
  const [count, setCount] = useState(1);
  const [quality, setQuality] = useState<Quality>('standard');
  const [baseTask, setBaseTask] = useState<string>();
  const [picked, setPicked] = useState<string>();
  const [setTasks, setSetTasks] = useState<Record<string, string>>({});
  const shots = setShots(asset.kind, asset.desc_prompt);
  const n = requestCount(mode, count);

  const uploadRef = usePictureUpload(setRefUrl);
  const generateBase = useCommand(
    () =>
      assetApi.assetGenImages(
        asset.id,
        basePrompt(asset.kind, asset.desc_prompt),
        mode === 'image' && refUrl ? [refUrl] : undefined,
        n,
        quality,
      ),
    {
      singleFlight: true,
      onSuccess: (taskId) => {
        setBaseTask(taskId);
        setPicked(undefined);
      },
    },
  );
  const genShot = (shot: SetShot) => assetApi.assetGenImages(asset.id, shot.prompt, picked ? [picked] : undefined, 1, quality);
  // Set requests that fail leave their tile waiting, without a message.
  const submitShot = useCommand(genShot, { errorKey: null });
  const retryShot = useCommand(genShot, {
    singleFlight: true,
    onSuccess: (taskId, shot) => setSetTasks((tasks) => ({ ...tasks, [shot.key]: taskId })),
  });

  /** Step 2: the set goes out one request after another. */
  const next = useSingleFlight(async () => {
    setStep(2);
    const tasks: Record<string, string> = {};
    for (const shot of shots) {
      const taskId = await submitShot.run(shot);
      if (taskId) tasks[shot.key] = taskId;
    }
    setSetTasks(tasks);
  });

  const result = useCommand(assetApi.genTaskResult);
  // Each image, the avatar and the primary mark is shown as stored once written, even when a
  // later write of the set fails.
  const addFromTake = useAssetCommand(asset.project_id, (takeId: string) => assetApi.assetAddRefFromTake(asset.id, takeId));
  // The headshot is typed into the avatar as the director's own typing is: written over the
  // avatar as read, and put to the director where another writer changed it meanwhile.
  const avatar = useFieldDrafts(avatarField(asset), { record: assetRecord(asset), name: () => t('assets.avatarLabel') });
  const storeAvatar = useAssetCommand(asset.project_id, async (path: string) => {
    avatar.edit({ avatar: path });
    await avatar.store({
      // The avatar alone: the store keeps every other member as it stands.
      write: (sent, basedOn) =>
        assetApi.assetUpdate(
          asset.id,
          { extra: { avatar: sent.avatar ?? null } },
          {
            extra: {
              avatar: memberBase(parseExtra(avatar.loaded().storedExtra), 'avatar', basedOn.avatar ?? '', (extra) =>
                memberText(extra, 'avatar'),
              ),
            },
          },
        ),
      read: async () => avatarField(await assetApi.assetGet(asset.id)),
      fieldsOf: avatarField,
    });
    return true;
  });
  const setPrimary = useAssetCommand(asset.project_id, (path: string) => assetApi.assetSetPrimaryRef(asset.id, path));
  const [saving, setSaving] = useState(false);

  /** Adds each finished set image; the headshot becomes the avatar of the asset as it stands now. */
  const confirmSet = useSingleFlight(async () => {
    setSaving(true);
    let primaryPath: string | undefined;
    let avatarPath: string | undefined;
    const saved = await (async () => {
      for (const shot of shots) {
        const taskId = setTasks[shot.key];
        if (!taskId) continue;
        const outcome = await result.run(taskId);
        if (!outcome) return false;
        const take = outcome.takes[0];
        if (!take) continue;
        if (shot.avatar) avatarPath = take.file_path;
        else {
          if (!(await addFromTake.run(take.id))) return false;
          if (shot.primary) primaryPath = take.file_path;
        }
      }
      if (avatarPath && !(await storeAvatar.run(avatarPath))) return false;
      return !primaryPath || (await setPrimary.run(primaryPath)) !== undefined;
    })();
    setSaving(false);
    if (!saved) return;
    showToast(t('gen.done'), 'success');
    onDone();
  });

  return {
    step,
    setStep,
    mode,
    setMode,
    refUrl,
    uploadRef,
    count,
    setCount,
    quality,
    setQuality,
    n,
    baseTask,
    generateBase,
    picked,
    setPicked,
    shots,
    setTasks,
    submitting: submitShot.pending,
    next,
    retryShot,
    saving,
    confirmSet,
  };
}
