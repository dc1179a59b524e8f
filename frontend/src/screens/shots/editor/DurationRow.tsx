import { useT } from '../../../i18n/useT';
import { Button, CreditAmount } from '../../../ui';
import { MIN_DURATION } from '../generationModel';

interface DurationRowProps {
  duration: number;
  limit: number;
  credits: number | null;
  generating: boolean;
  disabled: boolean;
  onChange: (seconds: number) => void;
  /** The range was let go: store the duration. */
  onCommit: () => void;
  onEstimate: () => void;
  onGenerate: () => void;
}

/**
 * Length of the shot with its cost, the length estimate and the Generate button. The length box
 * gives up width first and the buttons move to a line of their own before their words would break.
 */
export function DurationRow(props: DurationRowProps) {
  const t = useT();
  return (
    <div className="flex flex-wrap items-stretch gap-2">
      <div className="flex min-w-[220px] flex-[1_1_248px] items-center gap-2 rounded-lg border border-line bg-card px-3 py-2 text-[12px]">
        <span className="whitespace-nowrap text-t3">{t('shots.duration')}</span>
        <input
          type="range"
          aria-label={t('shots.duration')}
          min={MIN_DURATION}
          max={props.limit}
          step={1}
          value={props.duration}
          onChange={(e) => props.onChange(Number(e.target.value))}
          onMouseUp={props.onCommit}
          onKeyUp={props.onCommit}
          onTouchEnd={props.onCommit}
          className="min-w-0 flex-1 accent-[var(--color-accent)]"
        />
        <span className="font-mono">{props.duration}s</span>
        <span data-shot-credits className="whitespace-nowrap text-[#4d9bf5]">
          <CreditAmount value={props.credits ?? t('shots.costUnknown')} iconSize={12} />
        </span>
      </div>
      <Button variant="secondary" className="whitespace-nowrap" title={t('shots.estimateDurHint')} onClick={props.onEstimate}>
        {t('shots.estimateDur')}
      </Button>
      <Button className="flex-[1_0_auto] whitespace-nowrap" disabled={props.disabled} onClick={props.onGenerate}>
        {t(props.generating ? 'shots.generating' : 'shots.generate')}
      </Button>
    </div>
  );
}
