import { setLanguage } from '../../i18n/language';
import type { LanguageCode } from '../../i18n/table';
import { useLanguage, useT } from '../../i18n/useT';
import { Field } from '../../ui';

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
          <button
            key={code}
            type="button"
            aria-pressed={lang === code}
            onClick={() => setLanguage(code)}
            className={`rounded-lg border px-3 py-1.5 text-[12px] ${lang === code ? 'border-accent bg-accent/10 text-accent' : 'border-line-btn text-t2 hover:text-t1'}`}
          >
            {label}
          </button>
        ))}
      </div>
    </Field>
  );
}
