import { setLanguage } from '../../i18n/language';
import type { LanguageCode } from '../../i18n/table';
import { useLanguage, useT } from '../../i18n/useT';
import { Field, ToggleChip } from '../../ui';

const choices: [LanguageCode, string][] = [
  ['zh-CN', '中文'],
  ['en-US', 'English'],
];

export function LanguageField() {
  const t = useT();
  const lang = useLanguage();
  return (
    <Field group label={t('settings.language')}>
      <div className="flex gap-2">
        {choices.map(([code, label]) => (
          <ToggleChip key={code} variant="tinted" selected={lang === code} onClick={() => setLanguage(code)}>
            {label}
          </ToggleChip>
        ))}
      </div>
    </Field>
  );
}
