import { aiApi } from '../../../bridge/api/ai';
import { assetApi, assetInUse, inUseCount, type Asset } from '../../../bridge/api/asset';
import { useAssetCommand, useVoices } from '../../../bridge/hooks';
import { useCommand } from '../../../bridge/useCommand';
import { t } from '../../../i18n/useT';
import { requestConfirm } from '../../../stores/confirm';
import { showToast } from '../../../stores/toast';
import { isAgeInvalid, withSuggestion, type Gender } from '../../shared/assets/assetModel';
import { usePictureUpload } from '../../shared/assets/imageEditor/usePictureUpload';
import { voiceAfterGender } from '../voices/voiceModel';
import { assetRecord } from '../../shared/recordNames';
import { useFieldDrafts } from '../../shared/useFieldDrafts';
import { useLeaveGuard } from '../../shared/useLeaveGuard';
import { useStoredAsset } from '../useStoredAsset';
import { editorBases, editorPatch, FIELD_NAMES, fieldsWritten, initialFields } from './editorModel';

const LEAVE_QUESTION = 'assets.unsavedConfirm';

/**
 * The editor's fields (filled when it opens, and again where untouched when the asset changes
 * under it) and its save, delete, avatar and AI actions.
 */
export function useAssetEditor(asset: Asset, projectId: string, onClose: () => void) {
  const isCharacter = asset.kind === 'character';
  const voices = useVoices(isCharacter).data;
  const [stored, adopt] = useStoredAsset(asset);
  // The stored voice shows as it is, even one that does not suit the gender: only a switch clears it.
  // Unsaved fields outlive the page (a closed tab, a restarted server); closing the editor gives them up.
  const drafts = useFieldDrafts(initialFields(stored), {
    kind: 'asset',
    id: asset.id,
    record: assetRecord(stored),
    name: (key) => t(FIELD_NAMES[key]),
    keepWhenGone: false,
    fieldsOf: fieldsWritten,
  });
  const { draft: fields, edit: set } = drafts;
  const setGender = (gender: Gender) => set({ gender, voiceId: voiceAfterGender(fields.voiceId, gender, voices) });

  // Every changed field is stored over the stored text its typing began from; a text stored
  // elsewhere meanwhile is put to the director first. A question closed unanswered stores
  // nothing (a save makes a version: one for what the director decided, none for half of it)
  // and the editor stays open with the typing.
  const save = useAssetCommand(
    projectId,
    () =>
      drafts.store({
        // The changed details go as the members they write; the store merges them in its own write.
        write: (changed, basedOn) =>
          assetApi.assetUpdate(asset.id, editorPatch(asset.kind, changed, voices), editorBases(asset.kind, basedOn, drafts.loaded())),
        read: async () => initialFields(await assetApi.assetGet(asset.id)),
        fieldsOf: initialFields,
      }),
    {
      // Nothing changed is nothing stored: the editor closes without a word. Typing made while
      // the save was on its way stays open and guarded, unsaved: storing it too would make a
      // version of half-typed words, and closing would take the field from under the director.
      onSuccess: (saved) => {
        if (saved) showToast(t('assets.updated', { values: { version: saved.head_version } }), 'success');
        if (Object.keys(drafts.changes()).length === 0) onClose();
      },
    },
  );
  // Every way out but 取消 and ✕ (a route change, Back, reload, the window's close) asks first.
  useLeaveGuard(drafts.dirty, LEAVE_QUESTION);
  const leave = async (go: () => void) => {
    if (!drafts.dirty || (await requestConfirm({ message: t(LEAVE_QUESTION), danger: true }))) go();
  };

  const remove = useAssetCommand(
    projectId,
    async () => {
      const check = await assetApi.assetDeleteCheck(asset.id);
      if (!check.deletable) throw assetInUse(check.ref_count);
      if (!(await requestConfirm({ message: t('assets.deleteConfirm', { values: { name: asset.name } }), danger: true }))) return false;
      await assetApi.assetDelete(asset.id);
      return true;
    },
    {
      codeKeys: { E_ASSET_IN_USE: (detail) => t('assets.deleteInUse', { values: { count: inUseCount(detail) } }) },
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
    adopt,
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
    leave,
  };
}
