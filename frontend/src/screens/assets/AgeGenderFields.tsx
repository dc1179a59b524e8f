import { useT } from '../../i18n/useT';
import { Field, Input, ToggleChip } from '../../ui';
import { MAX_AGE, type Gender } from './assetModel';

export interface AgeGenderFieldsProps {
  ageText: string;
  gender: Gender;
  onAge: (text: string) => void;
  onGender: (gender: Gender) => void;
}

/** A character's age in years and its gender, as the wizard and the asset editor both ask for them. */
export function AgeGenderFields({ ageText, gender, onAge, onGender }: AgeGenderFieldsProps) {
  const t = useT();
  return (
    <div className="grid grid-cols-2 gap-3">
      <Field label={t('wizard.age')}>
        <div className="flex items-center gap-2">
          <Input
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
