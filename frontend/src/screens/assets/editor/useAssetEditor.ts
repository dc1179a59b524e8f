import { useState } from 'react';
import { aiApi } from '../../../bridge/api/ai';
import { assetApi, assetInUse, inUseCount, type Asset } from '../../../bridge/api/asset';
import { useVoices } from '../../../bridge/hooks';
import { queryKeys } from '../../../bridge/queryKeys';
import { useCommand } from '../../../bridge/useCommand';
import { t } from '../../../i18n/useT';
import { requestConfirm } from '../../../stores/confirm';
import { showToast } from '../../../stores/toast';
import { isAgeInvalid, parseExtra, withSuggestion, type Gender } from '../../shared/assets/assetModel';
import { usePictureUpload } from '../../shared/assets/imageEditor/usePictureUpload';
import { voiceAfterGender } from '../voices/voiceModel';
import { assetRecord } from '../../shared/recordNames';
import { useFieldDrafts } from '../../shared/useFieldDrafts';
import { changesExtra, editorPatch, FIELD_NAMES, initialFields } from './editorModel';

/**
 * The editor's fields (filled when it opens, and again where untouched when the asset changes
 * under it) and its save, delete, avatar and AI actions.
 */
export function useAssetEditor(asset: Asset, projectId: string, onClose: () => void) {
  const isCharacter = asset.kind === 'character';
  const voices = useVoices(isCharacter).data;
  // The record as last stored: the page's copy, or a newer one a command here returned (new
  // references, an avatar from an image set, a new version).
  const [returned, setReturned] = useState<Asset | null>(null);
  const stored = returned && returned.updated_at >= asset.updated_at ? returned : asset;
  // The stored voice shows as it is, even one that does not suit the gender: only a switch clears it.
  // Unsaved fields outlive the page (a closed tab, a restarted server); closing the editor gives them up.
  const drafts = useFieldDrafts(initialFields(stored), {
    kind: 'asset',
    id: asset.id,
    record: assetRecord(stored),
    name: (key) => t(FIELD_NAMES[key]),
    keepWhenGone: false,
  });
  const { draft: fields, edit: set } = drafts;
  const setGender = (gender: Gender) => set({ gender, voiceId: voiceAfterGender(fields.voiceId, gender, voices) });
  const invalidate = [queryKeys.assets(projectId)];

  // Every changed field is stored over the stored text its typing began from; a text stored
  // elsewhere meanwhile is put to the director first. A question closed unanswered stores
  // nothing (a save makes a version: one for what the director decided, none for half of it)
  // and the editor stays open with the typing.
  const save = useCommand(
    () =>
      drafts.store({
        write: async (changed, basedOn) => {
          // The changed details go into the extra as stored right now.
          const extra = changesExtra(changed) ? parseExtra((await assetApi.assetGet(asset.id)).extra) : {};
          return assetApi.assetUpdate(
            asset.id,
            editorPatch(asset.kind, changed, extra, voices),
            editorPatch(asset.kind, basedOn, {}, voices),
          );
        },
        read: async () => initialFields(await assetApi.assetGet(asset.id)),
        fieldsOf: initialFields,
      }),
    {
      invalidate,
      // Nothing changed is nothing stored: the editor closes without a word.
      onSuccess: (saved) => {
        if (saved) showToast(t('assets.updated', { values: { version: saved.head_version } }), 'success');
        onClose();
      },
    },
  );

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
    onSuccess: (reply) => {
      const { desc, persona } = withSuggestion(fields, reply);
      set({ desc, persona });
    },
  });

  const ageInvalid = isCharacter && isAgeInvalid(fields.ageText);
  const canSave = fields.name.trim() !== '' && fields.desc.trim() !== '' && !ageInvalid && !save.pending;
  return {
    stored,
    adopt: setReturned,
    fields,
    set,
    setGender,
    voices,
    isCharacter,
    save,
    canSave,
    ageInvalid,
    remove,
    uploadAvatar,
    describe,
  };
}
