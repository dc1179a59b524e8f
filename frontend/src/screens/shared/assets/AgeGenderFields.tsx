import { useT } from '../../../i18n/useT';
import { Field, Input, ToggleChip } from '../../../ui';
import { MAX_AGE, type Gender } from './assetModel';

export interface AgeGenderFieldsProps {
  ageText: string;
  /** The typed age is no whole number within range: saving waits until it is. */
  ageInvalid?: boolean;
  gender: Gender;
  onAge: (text: string) => void;
  onGender: (gender: Gender) => void;
}

/** A character's age in years and its gender, as the wizard and the asset editor both ask for them. */
export function AgeGenderFields({ ageText, ageInvalid = false, gender, onAge, onGender }: AgeGenderFieldsProps) {
  const t = useT();
  return (
    <div className="grid grid-cols-2 gap-3">
      <Field label={t('wizard.age')} hint={t('wizard.ageHint', { values: { max: MAX_AGE } })}>
        <div className="flex items-center gap-2">
          <Input
            aria-invalid={ageInvalid}
            type="number"
            name="age"
            min={0}
            max={MAX_AGE}
            step={1}
            placeholder="29"
            value={ageText}
            onChange={(e) => onAge(e.target.value)}
          />
          <span className="shrink-0 text-[12px] text-t3">{t('wizard.ageUnit')}</span>
        </div>
        {ageInvalid && (
          <p role="alert" className="mt-1 text-[11px] text-err">
            {t('wizard.ageInvalid', { values: { max: MAX_AGE } })}
          </p>
        )}
      </Field>
      <Field label={t('wizard.gender')} group>
        <div className="flex gap-2">
          {(['男', '女'] as const).map((value) => (
            <ToggleChip key={value} selected={gender === value} onClick={() => onGender(value)} className="px-4 py-1.5">
              {t(`wizard.genders.${value}`, { default: value })}
            </ToggleChip>
          ))}
        </div>
      </Field>
    </div>
  );
}
