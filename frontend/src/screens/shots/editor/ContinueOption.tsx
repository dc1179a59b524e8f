import { Check } from 'lucide-react';
import { useT } from '../../../i18n/useT';

/** Start this shot from the last frame of the previous shot's take. */
export function ContinueOption({ on, onToggle }: { on: boolean; onToggle: () => void }) {
  const t = useT();
  return (
    <button
      type="button"
      role="checkbox"
      aria-checked={on}
      onClick={onToggle}
      className={`flex w-full items-center gap-2 rounded-lg border px-3 py-2 text-left text-[12.5px] ${on ? 'border-accent bg-accent/10 text-accent' : 'border-line text-t2 hover:border-line-btn'}`}
    >
      <span
        className={`flex h-4 w-4 shrink-0 items-center justify-center rounded border ${on ? 'border-accent bg-accent text-on-accent' : 'border-line-btn'}`}
      >
        {on && <Check size={11} aria-hidden />}
      </span>
      {t('shots.continuePrev')}
    </button>
  );
}
