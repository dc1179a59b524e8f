import { useState } from 'react';
import { aiApi } from '../../../bridge/api/ai';
import { assetApi, assetInUse, inUseCount, type Asset } from '../../../bridge/api/asset';
import { useVoices } from '../../../bridge/hooks';
import { queryKeys } from '../../../bridge/queryKeys';
import { useCommand } from '../../../bridge/useCommand';
import { t } from '../../../i18n/useT';
import { requestConfirm } from '../../../stores/confirm';
import { isAgeInvalid, withSuggestion, type Gender } from '../../shared/assets/assetModel';
import { usePictureUpload } from '../../shared/assets/imageEditor/usePictureUpload';
import { voiceAfterGender } from '../voices/voiceModel';
import { editorPatch, initialFields, rebaseFields, type EditorFields } from './editorModel';

/**
 * The editor's fields (filled when it opens, and again where untouched when the asset changes
 * under it) and its save, delete, avatar and AI actions.
 */
export function useAssetEditor(asset: Asset, projectId: string, onClose: () => void) {
  const isCharacter = asset.kind === 'character';
  const voices = useVoices(isCharacter).data;
  // The record as last stored, and the fields as it showed them.
  const [stored, setStored] = useState(asset);
  const [opened, setOpened] = useState(() => initialFields(asset));
  // The stored voice shows as it is, even one that does not suit the gender: only a switch clears it.
  const [fields, setFields] = useState<EditorFields>(opened);
  /** Takes a record a command returned (new references, an avatar from an image set, a new version). */
  const adopt = (next: Asset) => {
    const nextOpened = initialFields(next);
    setFields((current) => rebaseFields(current, opened, nextOpened));
    setOpened(nextOpened);
    setStored(next);
  };
  const set = (patch: Partial<EditorFields>) => setFields((current) => ({ ...current, ...patch }));
  const setGender = (gender: Gender) =>
    setFields((current) => ({ ...current, gender, voiceId: voiceAfterGender(current.voiceId, gender, voices) }));
  const invalidate = [queryKeys.assets(projectId)];

  const save = useCommand(() => assetApi.assetUpdate(asset.id, editorPatch(stored, opened, fields, voices)), {
    invalidate,
    successKey: 'assets.updated',
    successValues: (saved) => ({ version: saved.head_version }),
    onSuccess: onClose,
  });

  const remove = useCommand(
    async () => {
      const check = await assetApi.assetDeleteCheck(asset.id);
      if (!check.deletable) throw assetInUse(check.ref_count);
      if (!(await requestConfirm({ message: t('assets.deleteConfirm', { values: { name: asset.name } }), danger: true }))) return false;
      await assetApi.assetDelete(asset.id);
      return true;
    },
    {
      codeKeys: { E_ASSET_IN_USE: (detail) => t('assets.deleteInUse', { values: { count: inUseCount(detail) } }) },
      invalidate: (deleted) => (deleted ? invalidate : []),
      onSuccess: (deleted) => deleted && onClose(),
    },
  );

  const uploadAvatar = usePictureUpload((url) => set({ avatar: url }));

  const describe = useCommand(() => aiApi.assetAiSuggest(projectId, asset.kind, fields.name || undefined, fields.desc || undefined), {
    errorKey: 'ai.suggestFailed',
    codeKeys: { E_QUOTA: 'ai.llmLimit' },
    onSuccess: (reply) => setFields((current) => withSuggestion(current, reply)),
  });

  const ageInvalid = isCharacter && isAgeInvalid(fields.ageText);
  const canSave = fields.name.trim() !== '' && fields.desc.trim() !== '' && !ageInvalid && !save.pending;
  return { stored, adopt, fields, set, setGender, voices, isCharacter, save, canSave, ageInvalid, remove, uploadAvatar, describe };
}
