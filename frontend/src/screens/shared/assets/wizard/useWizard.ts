import { useState } from 'react';
import { aiApi } from '../../../../bridge/api/ai';
import { assetApi, type Asset } from '../../../../bridge/api/asset';
import { useAssetCommand } from '../../../../bridge/hooks';
import { useCommand } from '../../../../bridge/useCommand';
import { useSingleFlight } from '../../../../bridge/useSingleFlight';
import { t } from '../../../../i18n/useT';
import { showToast } from '../../../../stores/toast';
import { isAgeInvalid, MAX_AGE, withSuggestion } from '../assetModel';
import { createInput, stepsOf, withImage, type CreatableKind, type PreparedImage, type WizardFields } from './wizardModel';

/** The wizard's fields, step and creation. */
export function useWizard(projectId: string, kind: CreatableKind) {
  const steps = stepsOf(kind);
  const [step, setStep] = useState(0);
  const [fields, setFields] = useState<WizardFields>({ name: '', nameEn: '', ageText: '', gender: '男', desc: '', persona: '' });
  const [images, setImages] = useState<PreparedImage[]>([]);
  const [created, setCreated] = useState<Asset>();
  const [creating, setCreating] = useState(false);
  const set = (patch: Partial<WizardFields>) => setFields((current) => ({ ...current, ...patch }));
  const ageInvalid = kind === 'character' && isAgeInvalid(fields.ageText);

  const suggest = useCommand(() => aiApi.assetAiSuggest(projectId, kind, fields.name || undefined, fields.desc || undefined), {
    errorKey: 'ai.suggestFailed',
    codeKeys: { E_QUOTA: 'ai.llmLimit' },
    onSuccess: (reply) => setFields((current) => withSuggestion(current, reply)),
  });
  // The lists show the asset once it is made, and again as each image lands.
  const create = useAssetCommand(projectId, assetApi.assetCreate, { singleFlight: true });
  // A failed image upload is counted and told once, after all of them.
  const upload = useAssetCommand(projectId, assetApi.assetAddRefImageData, { errorKey: null });

  const createAsset = useSingleFlight(async () => {
    setCreating(true);
    const asset = await create.run(createInput(projectId, kind, fields));
    if (asset) {
      let failed = 0;
      for (const image of images) if (!(await upload.run(asset.id, image.dataBase64))) failed += 1;
      if (failed > 0) showToast(t('wizard.uploadFailed', { values: { count: failed } }), 'warning');
      setCreated(asset);
      setStep(steps.indexOf('done'));
    }
    setCreating(false);
  });

  const next = () => {
    if (steps[step] === 'basic' && !fields.name.trim()) {
      showToast(t('wizard.nameNeeded'), 'warning');
      return;
    }
    if (steps[step] === 'basic' && ageInvalid) {
      showToast(t('wizard.ageInvalid', { values: { max: MAX_AGE } }), 'warning');
      return;
    }
    if (steps[step + 1] === 'done') void createAsset();
    else setStep(step + 1);
  };

  return {
    steps,
    step,
    current: steps[step],
    back: () => setStep((s) => Math.max(0, s - 1)),
    next,
    fields,
    set,
    images,
    addImage: (image: PreparedImage) => setImages((list) => withImage(list, image)),
    removeImage: (index: number) => setImages((list) => list.filter((_, i) => i !== index)),
    suggest,
    creating,
    created,
    ageInvalid,
  };
}
