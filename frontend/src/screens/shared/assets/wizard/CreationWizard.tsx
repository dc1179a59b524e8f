import { useState } from 'react';
import { Check } from 'lucide-react';
import { useT } from '../../../../i18n/useT';
import { Button, Dialog, Spinner } from '../../../../ui';
import { GenerationDialog } from '../generation/GenerationDialog';
import { ImageEditor } from '../imageEditor/ImageEditor';
import { useWizard } from './useWizard';
import { BasicStep, ImagesStep, LookStep, PersonaStep } from './WizardSteps';
import type { CreatableKind } from './wizardModel';

export interface CreationWizardProps {
  projectId: string;
  kind: CreatableKind;
  /** The user left the wizard. */
  onClose: () => void;
  /** The user finished after creating the asset. */
  onCreated: () => void;
}

function StepDots({ count, current }: { count: number; current: number }) {
  return (
    <div className="mb-5 flex items-center">
      {Array.from({ length: count }, (_, i) => (
        <div key={i} className="flex flex-1 items-center last:flex-none">
          <span
            data-step-dot={i < current ? 'done' : i === current ? 'current' : 'later'}
            className={`flex h-6 w-6 shrink-0 items-center justify-center rounded-full font-mono text-[11px] font-semibold ${i < current ? 'bg-ok text-on-accent' : i === current ? 'bg-accent text-on-accent' : 'bg-navsel text-t3'}`}
          >
            {i < current ? <Check size={12} aria-hidden /> : i + 1}
          </span>
          {i < count - 1 && <span className={`mx-1 h-px flex-1 ${i < current ? 'bg-ok' : 'bg-line'}`} />}
        </div>
      ))}
    </div>
  );
}

/** Creates a character, scene or prop step by step, then offers an AI image set for it. */
export function CreationWizard({ projectId, kind, onClose, onCreated }: CreationWizardProps) {
  const t = useT();
  const wizard = useWizard(projectId, kind);
  const [editorOpen, setEditorOpen] = useState(false);
  const [genOpen, setGenOpen] = useState(false);
  const kindLabel = t(`assets.kindOne.${kind}`);
  const counted = wizard.steps.length - 1;
  const createsNext = wizard.steps[wizard.step + 1] === 'done';

  return (
    <Dialog closeLabel={t('common.close')} open title={t('wizard.title', { values: { kind: kindLabel } })} width={560} onClose={onClose}>
      <StepDots count={wizard.steps.length} current={wizard.step} />

      {wizard.current === 'basic' && <BasicStep wizard={wizard} kindLabel={kindLabel} kind={kind} />}
      {wizard.current === 'look' && <LookStep wizard={wizard} kindLabel={kindLabel} kind={kind} />}
      {wizard.current === 'persona' && <PersonaStep wizard={wizard} />}
      {wizard.current === 'images' && <ImagesStep wizard={wizard} kind={kind} onAdd={() => setEditorOpen(true)} />}
      {wizard.current === 'done' && wizard.created && (
        <div className="flex flex-col items-center gap-3 py-6 text-center">
          <span className="flex h-12 w-12 items-center justify-center rounded-full bg-ok/15 text-ok">
            <Check size={24} aria-hidden />
          </span>
          <h3 className="text-[16px] font-bold">{t('wizard.createdTitle', { values: { name: wizard.created.name } })}</h3>
          <p className="text-[12.5px] text-t3">{t('wizard.createdHint')}</p>
          <div className="mt-2 flex gap-2">
            <Button variant="secondary" onClick={() => setGenOpen(true)}>
              {t('wizard.genImages')}
            </Button>
            <Button onClick={onCreated}>{t('wizard.finish')}</Button>
          </div>
        </div>
      )}

      {wizard.current !== 'done' && (
        <div className="mt-6 flex items-center justify-between">
          <Button
            variant="ghost"
            action={wizard.step === 0 ? 'cancel' : `back-${wizard.step}`}
            disabled={wizard.creating}
            onClick={wizard.step === 0 ? onClose : wizard.back}
          >
            {wizard.step === 0 ? t('common.cancel') : t('gen.back')}
          </Button>
          <div className="flex items-center gap-3">
            <span className="font-mono text-[11.5px] text-t4">
              {t('wizard.stepOf', { values: { cur: wizard.step + 1, total: counted } })}
            </span>
            <Button
              action={createsNext ? 'create' : `next-${wizard.step}`}
              disabled={wizard.creating}
              onClick={wizard.next}
              className="flex items-center gap-1.5"
            >
              {wizard.creating && <Spinner />}
              {createsNext ? (wizard.creating ? t('wizard.creating') : t('wizard.create')) : t('gen.next')}
            </Button>
          </div>
        </div>
      )}

      {editorOpen && (
        <ImageEditor
          projectId={projectId}
          onDone={async ({ base64 }) => {
            wizard.addImage({ dataBase64: base64, preview: `data:image/png;base64,${base64}` });
            setEditorOpen(false);
          }}
          onClose={() => setEditorOpen(false)}
        />
      )}
      {genOpen && wizard.created && (
        <GenerationDialog
          asset={wizard.created}
          onClose={() => setGenOpen(false)}
          onDone={() => {
            setGenOpen(false);
            onCreated();
          }}
        />
      )}
    </Dialog>
  );
}
