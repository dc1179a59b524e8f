import { useT } from '../../i18n/useT';
import { Field } from '../../ui';
import { ASPECTS } from './newProjectModel';

/** The three frame shapes, each drawn to scale. */
export function AspectField({ value, onChange }: { value: string; onChange: (ratio: string) => void }) {
  const t = useT();
  return (
    <Field label={t('projects.aspect')} group>
      <div className="grid grid-cols-3 gap-2">
        {ASPECTS.map(({ ratio, width, height, hintKey }) => {
          const chosen = value === ratio;
          return (
            <button
              key={ratio}
              type="button"
              aria-pressed={chosen}
              onClick={() => onChange(ratio)}
              className={`flex flex-col items-center gap-1.5 rounded-lg border px-2 py-3 transition-colors ${
                chosen ? 'border-accent text-accent' : 'border-line-btn text-t3 hover:border-t4 hover:text-t1'
              }`}
            >
              <span className="flex h-[42px] items-center">
                <span aria-hidden className="rounded-[3px] border-2 border-current" style={{ width, height }} />
              </span>
              <span className="font-mono text-[12px]">{ratio}</span>
              <span className="text-[10.5px] text-t4">{t(hintKey)}</span>
            </button>
          );
        })}
      </div>
    </Field>
  );
}
