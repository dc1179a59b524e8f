import { useT } from '../../../i18n/useT';
import { Field, Input } from '../../../ui';
import { LimitCounter } from '../LimitCounter';

export interface NameFieldsProps {
  name: string;
  nameEn: string;
  onChange: (names: { name: string } | { nameEn: string }) => void;
  /** The name field's hint, and whether it takes the focus: the wizard's first question. */
  namePlaceholder?: string;
  autoFocus?: boolean;
}

/** An asset's name and English name side by side, as the wizard and the asset editor both ask for them. */
export function NameFields({ name, nameEn, onChange, namePlaceholder, autoFocus }: NameFieldsProps) {
  const t = useT();
  return (
    <div className="grid grid-cols-2 gap-3">
      <Field label={t('assets.name')}>
        <Input
          name="name"
          autoFocus={autoFocus}
          placeholder={namePlaceholder}
          value={name}
          onChange={(e) => onChange({ name: e.target.value })}
        />
        <LimitCounter text={name} field="name" />
      </Field>
      <Field label={t('assets.nameEn')}>
        <Input name="nameEn" value={nameEn} onChange={(e) => onChange({ nameEn: e.target.value })} />
        <LimitCounter text={nameEn} field="name_en" />
      </Field>
    </div>
  );
}
