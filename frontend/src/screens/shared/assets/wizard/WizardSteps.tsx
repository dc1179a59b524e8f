import { X } from 'lucide-react';
import { useT } from '../../../../i18n/useT';
import { IconButton, TextArea } from '../../../../ui';
import { AgeGenderFields } from '../AgeGenderFields';
import { AiButton } from '../AiButton';
import { NameFields } from '../NameFields';
import { AddImageTile } from '../refs/AddImageTile';
import type { useWizard } from './useWizard';
import type { CreatableKind } from './wizardModel';

type Wizard = ReturnType<typeof useWizard>;

interface StepProps {
  wizard: Wizard;
  kindLabel: string;
}

export function BasicStep({ wizard, kindLabel, kind }: StepProps & { kind: CreatableKind }) {
  const t = useT();
  const { fields, set } = wizard;
  return (
    <div className="flex flex-col gap-3">
      <h3 className="text-[15px] font-bold">{t('wizard.basicTitle', { values: { kind: kindLabel } })}</h3>
      <NameFields
        name={fields.name}
        nameEn={fields.nameEn}
        onChange={set}
        namePlaceholder={t('wizard.namePlaceholder', { values: { kind: kindLabel } })}
        autoFocus
      />
      {kind === 'character' && (
        <AgeGenderFields
          ageText={fields.ageText}
          ageInvalid={wizard.ageInvalid}
          gender={fields.gender}
          onAge={(ageText) => set({ ageText })}
          onGender={(gender) => set({ gender })}
        />
      )}
    </div>
  );
}

interface WritingStepProps {
  wizard: Wizard;
  name: string;
  title: string;
  aiLabel: string;
  /** Why the AI button waits, shown in place of the hint while it does. */
  aiWaits?: string;
  rows: number;
  placeholder: string;
  value: string;
  onChange: (value: string) => void;
  hint: string;
}

/** A step that writes one text with the AI's help: heading and AI button, the text, a hint below. */
function WritingStep({ wizard, name, title, aiLabel, aiWaits, rows, placeholder, value, onChange, hint }: WritingStepProps) {
  return (
    <div className="flex flex-col gap-3">
      <div className="flex items-center justify-between">
        <h3 className="text-[15px] font-bold">{title}</h3>
        <AiButton
          label={aiLabel}
          busy={wizard.suggest.pending}
          onClick={() => void wizard.suggest.run()}
          disabled={aiWaits !== undefined}
          title={aiWaits}
          variant="secondary"
          iconSize={13}
          className="gap-1.5 px-3 py-1"
        />
      </div>
      <TextArea name={name} rows={rows} placeholder={placeholder} value={value} onChange={(e) => onChange(e.target.value)} />
      <p className="text-[11px] text-t4">{aiWaits ?? hint}</p>
    </div>
  );
}

export function LookStep({ wizard, kindLabel, kind }: StepProps & { kind: CreatableKind }) {
  const t = useT();
  return (
    <WritingStep
      wizard={wizard}
      name="desc"
      title={kind === 'character' ? t('wizard.lookChar') : t('wizard.lookDesc', { values: { kind: kindLabel } })}
      aiLabel={t('wizard.aiOptimize')}
      aiWaits={wizard.fields.desc.trim() ? undefined : t('wizard.aiOptimizeNeed')}
      rows={5}
      placeholder={t('wizard.lookPlaceholder')}
      value={wizard.fields.desc}
      onChange={(desc) => wizard.set({ desc })}
      hint={t('assets.descPromptHint')}
    />
  );
}

export function PersonaStep({ wizard }: { wizard: Wizard }) {
  const t = useT();
  return (
    <WritingStep
      wizard={wizard}
      name="persona"
      title={t('wizard.personaTitle')}
      aiLabel={t('wizard.aiWrite')}
      rows={4}
      placeholder={t('wizard.personaPlaceholder')}
      value={wizard.fields.persona}
      onChange={(persona) => wizard.set({ persona })}
      hint={t('assets.personaHint')}
    />
  );
}

export function ImagesStep({ wizard, kind, onAdd }: { wizard: Wizard; kind: CreatableKind; onAdd: () => void }) {
  const t = useT();
  return (
    <div className="flex flex-col gap-3">
      <h3 className="text-[15px] font-bold">{t('wizard.imagesTitle')}</h3>
      <p className="text-[12px] text-t3">{t('wizard.imagesHint')}</p>
      <div className="grid grid-cols-[repeat(auto-fill,minmax(72px,1fr))] gap-2">
        {wizard.images.map((image, index) => (
          <div key={index} data-prepared-image className="group relative aspect-square overflow-hidden rounded-lg border border-line">
            <img src={image.preview} alt="" className="h-full w-full object-cover" />
            <IconButton
              label={t('common.delete')}
              onClick={() => wizard.removeImage(index)}
              className="absolute top-1 right-1 hidden rounded-full bg-black/70 p-0.5 text-t1 group-hover:block"
            >
              <X size={12} aria-hidden />
            </IconButton>
          </div>
        ))}
        <AddImageTile count={wizard.images.length} onAdd={onAdd} />
      </div>
      <p className="text-[11.5px] text-t4">{t(`wizard.imagesOrAi_${kind}`)}</p>
    </div>
  );
}
