import { CircleAlert } from 'lucide-react';
import { useT } from '../i18n/useT';
import { connectionStore } from '../stores/connection';

/**
 * What the served page says while it cannot reach its program: one notice over every screen,
 * whatever number of calls met the loss, gone once a call is answered again. It takes no press,
 * so the screen under it stays usable.
 */
export function ConnectionNotice() {
  const t = useT();
  const loss = connectionStore((s) => s.loss);
  if (!loss) return null;
  return (
    <div
      role="alert"
      data-connection-notice={loss}
      className="vm-slide pointer-events-none fixed inset-x-0 bottom-4 z-[95] mx-auto flex w-fit max-w-[min(600px,calc(100vw-32px))] items-start gap-2 rounded-xl border border-accent bg-card-deep px-4 py-3 text-[12.5px] leading-relaxed text-t1 shadow-2xl"
    >
      <CircleAlert size={16} className="mt-0.5 shrink-0 text-accent" aria-hidden />
      <span>{t(`errors.${loss}`)}</span>
    </div>
  );
}
