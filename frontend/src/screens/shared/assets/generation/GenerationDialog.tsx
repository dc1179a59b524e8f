import { useState } from 'react';
import { useT } from '../../../../i18n/useT';
import { Button, Dialog } from '../../../../ui';
import { Lightbox } from '../Lightbox';
import { StepIndicator } from './StepIndicator';
import { Step1 } from './Step1';
import { Step2 } from './Step2';
import { useGeneration, type GenAsset } from './useGeneration';

export interface GenerationDialogProps {
  asset: GenAsset;
  onClose: () => void;
  /** Images were added to the asset. */
  onDone: () => void;
}

/** Two steps: base images to pick from, then a consistent set made from the pick and added to the asset. */
export function GenerationDialog({ asset, onClose, onDone }: GenerationDialogProps) {
  const t = useT();
  const gen = useGeneration(asset, onDone);
  const [zoomed, setZoomed] = useState<string | null>(null);

  return (
    <Dialog closeLabel={t('common.close')} open title={t('gen.title')} width={680} onClose={onClose}>
      <StepIndicator step={gen.step} />
      {gen.step === 1 ? <Step1 gen={gen} onZoom={setZoomed} /> : <Step2 gen={gen} onZoom={setZoomed} />}
      <div className="mt-5 flex justify-end gap-2">
        {gen.step === 1 ? (
          <>
            <Button variant="secondary" onClick={onClose}>
              {t('common.cancel')}
            </Button>
            <Button disabled={!gen.picked} onClick={() => void gen.next()}>
              {t('gen.next')}
            </Button>
          </>
        ) : (
          <>
            <Button variant="secondary" disabled={gen.saving} onClick={() => gen.setStep(1)}>
              {t('gen.back')}
            </Button>
            <Button disabled={gen.saving || gen.submitting} onClick={() => void gen.confirmSet()}>
              {gen.saving ? t('gen.saving') : t('gen.confirm')}
            </Button>
          </>
        )}
      </div>
      {zoomed && <Lightbox src={zoomed} shade={0.85} onClose={() => setZoomed(null)} />}
    </Dialog>
  );
}
