import type { Asset } from '../../../bridge/api/asset';
import { useMediaReady } from '../../../bridge/hooks';
import { parseRefImages } from '../../../bridge/media';
import { useT } from '../../../i18n/useT';
import { Button, Dialog, Field, TextArea } from '../../../ui';
import { AgeGenderFields } from '../../shared/assets/AgeGenderFields';
import { AiButton } from '../../shared/assets/AiButton';
import { genderOf } from '../../shared/assets/assetModel';
import { NameFields } from '../../shared/assets/NameFields';
import { ReferencePanel } from '../refs/ReferencePanel';
import { VoicePicker } from '../voices/VoicePicker';
import { AvatarBlock } from './AvatarBlock';
import { useAssetEditor } from './useAssetEditor';

export interface AssetEditorProps {
  asset: Asset;
  projectId: string;
  onClose: () => void;
  /** The voice link: the page closes the editor and shows its voice library. */
  onGoToVoices: () => void;
}

/** One asset: reference images on the left; names, character details, description, persona and voice on the right. */
export function AssetEditor({ asset, projectId, onClose, onGoToVoices }: AssetEditorProps) {
  const t = useT();
  const mediaReady = useMediaReady();
  const editor = useAssetEditor(asset, projectId, onClose);
  const { fields, set, isCharacter } = editor;

  return (
    <Dialog closeLabel={t('common.close')} open title={asset.name} width={880} onClose={onClose}>
      <div className="flex gap-5">
        <div className="w-[300px] shrink-0">
          <ReferencePanel asset={asset} projectId={projectId} onChanged={editor.adopt} />
        </div>
        <div className="flex max-h-[66vh] min-w-0 flex-1 flex-col gap-4 overflow-y-auto pr-1">
          <NameFields name={fields.name} nameEn={fields.nameEn} onChange={set} />
          {isCharacter && (
            <>
              <AvatarBlock
                avatar={fields.avatar}
                refs={parseRefImages(editor.stored.ref_images)}
                mediaReady={mediaReady}
                uploading={editor.uploadAvatar.pending}
                onUpload={() => void editor.uploadAvatar.choose()}
                onChange={(avatar) => set({ avatar })}
              />
              <AgeGenderFields
                ageText={fields.ageText}
                gender={genderOf(fields)}
                ageInvalid={editor.ageInvalid}
                onAge={(ageText) => set({ ageText })}
                onGender={editor.setGender}
              />
            </>
          )}
          <div>
            <div className="mb-1.5 flex items-center justify-between">
              <span className="text-[12px] font-medium text-accent">{t('assets.descPrompt')}</span>
              <AiButton
                label={t('ai.genDesc')}
                busy={editor.describe.pending}
                onClick={() => void editor.describe.run()}
                variant="ghost"
                iconSize={12}
                className="gap-1 px-2 py-0.5 text-[12px]"
              />
            </div>
            <TextArea name="desc" rows={4} value={fields.desc} onChange={(e) => set({ desc: e.target.value })} />
            <p className="mt-1 text-[10.5px] text-t4">{t('assets.descPromptHint')}</p>
          </div>
          {isCharacter && (
            <>
              <Field label={t('assets.personaPrompt')} hint={t('assets.personaHint')}>
                <TextArea name="persona" rows={3} value={fields.persona} onChange={(e) => set({ persona: e.target.value })} />
              </Field>
              <div>
                <div className="mb-1.5 flex items-center justify-between">
                  <span className="text-[12px] font-medium text-t3">{t('assets.voice')}</span>
                  <button
                    type="button"
                    onClick={() => void editor.leave(onGoToVoices)}
                    className="text-[11.5px] text-accent hover:underline"
                  >
                    {t('assets.voiceClone')}
                  </button>
                </div>
                <VoicePicker
                  projectId={projectId}
                  value={fields.voiceId}
                  onChange={(voiceId) => set({ voiceId })}
                  voices={editor.voices}
                  gender={genderOf(fields)}
                />
                <p className="mt-1 text-[10.5px] text-t4">{t('assets.voiceHint')}</p>
              </div>
            </>
          )}
        </div>
      </div>
      <div className="mt-5 flex items-center justify-between">
        <Button variant="danger" disabled={editor.remove.pending} onClick={() => void editor.remove.run()}>
          {t('common.delete')}
        </Button>
        <div className="flex gap-2">
          <Button variant="secondary" onClick={onClose}>
            {t('common.cancel')}
          </Button>
          <Button disabled={!editor.canSave} onClick={() => void editor.save.run()}>
            {t('common.save')}
          </Button>
        </div>
      </div>
    </Dialog>
  );
}
