import { useT } from '../../../../i18n/useT';

function Dot({ n, look }: { n: number; look: 'current' | 'done' | 'later' }) {
  const colors = { current: 'bg-accent text-on-accent', done: 'bg-ok text-on-accent', later: 'bg-navsel text-t3' };
  return (
    <span className={`flex h-5 w-5 items-center justify-center rounded-full font-mono text-[11px] font-semibold ${colors[look]}`}>{n}</span>
  );
}

export function StepIndicator({ step }: { step: 1 | 2 }) {
  const t = useT();
  return (
    <div className="mb-4 flex items-center gap-2 text-[12px]">
      <Dot n={1} look={step === 1 ? 'current' : 'done'} />
      <span className={step === 1 ? 'text-t1' : 'text-t3'}>{t('gen.step1')}</span>
      <span className="h-px w-10 bg-line" />
      <Dot n={2} look={step === 2 ? 'current' : 'later'} />
      <span className={step === 2 ? 'text-t1' : 'text-t3'}>{t('gen.step2')}</span>
    </div>
  );
}
