import { useQuery } from '@tanstack/react-query';
import { authApi } from '../../../bridge/api/auth';
import { queryKeys } from '../../../bridge/queryKeys';
import { useT } from '../../../i18n/useT';
import { CreditAmount, ToggleChip } from '../../../ui';
import { barHeights, monthBars, PERIOD_DAYS, yearBars, type Period } from './billingModel';

export interface UsageChartProps {
  period: Period;
  onPeriod: (period: Period) => void;
}

/** Credits spent per day over 30 days, or per month over a year, as CSS bars. */
export function UsageChart({ period, onPeriod }: UsageChartProps) {
  const t = useT();
  const days = PERIOD_DAYS[period];
  const items =
    useQuery({ queryKey: queryKeys.usageOver(days), queryFn: () => authApi.aiUsageSummary(days), retry: false }).data?.items ?? [];
  const bars = period === 'month' ? monthBars(items, new Date()) : yearBars(items, new Date());
  const heights = barHeights(bars);
  const total = bars.reduce((sum, bar) => sum + bar.value, 0);

  return (
    <div data-usage-chart={period}>
      <div className="mb-2 flex items-center justify-between gap-3">
        <h3 className="text-[13px] font-bold">{t('billing.costTitle')}</h3>
        <div className="flex items-center gap-3">
          <span data-usage-total className="text-[12px] text-t2">
            {total > 0 ? <CreditAmount value={total} /> : t('tasks.costEmpty')}
          </span>
          <div className="flex gap-1">
            {(['month', 'year'] as const).map((choice) => (
              <ToggleChip key={choice} variant="tinted" selected={period === choice} onClick={() => onPeriod(choice)}>
                {t(choice === 'month' ? 'billing.periodMonth' : 'billing.periodYear')}
              </ToggleChip>
            ))}
          </div>
        </div>
      </div>
      <div className="flex h-[96px] items-end gap-[3px]">
        {bars.map((bar, i) => (
          <div key={bar.key} data-bar={bar.key} className="group relative flex flex-1 flex-col items-center justify-end">
            <span className="pointer-events-none absolute -top-4 hidden font-mono text-[10px] text-t2 group-hover:block">{bar.value}</span>
            <div className="w-full rounded-sm bg-accent/70" style={{ height: heights[i] }} />
          </div>
        ))}
      </div>
      <div className="mt-1 flex gap-[3px]">
        {bars.map((bar) => (
          <span key={bar.key} className="flex-1 overflow-visible text-center font-mono text-[9px] whitespace-nowrap text-t4">
            {bar.label}
          </span>
        ))}
      </div>
    </div>
  );
}
