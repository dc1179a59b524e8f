import { charCount, limitOf } from '../../bridge/fieldLimits';
import { useT } from '../../i18n/useT';

// The count shows from this share of the limit on: early enough to stop, late enough not to distract.
const SHOW_FROM = 0.9;

/**
 * How much of its stored limit a text uses, once it comes near the limit (red past it), so
 * the director learns the limit before a save is refused. `field` is the stored key.
 */
export function LimitCounter({ text, field }: { text: string; field: string }) {
  const t = useT();
  const limit = limitOf(field);
  // Counting a text that cannot be near the limit is skipped: a UTF-16 length bounds the count.
  if (text.length < limit * SHOW_FROM) return null;
  const count = charCount(text);
  if (count < limit * SHOW_FROM) return null;
  return (
    <p data-limit-counter={field} className={`mt-1 text-right text-[11px] ${count > limit ? 'text-err' : 'text-t4'}`}>
      {t('limits.counter', { values: { count, limit } })}
    </p>
  );
}
