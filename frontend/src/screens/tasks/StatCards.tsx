import type { TaskStats } from '../../bridge/api/task';
import { useT } from '../../i18n/useT';
import { Card } from '../../ui';

const CARDS = [
  { key: 'active', labelKey: 'tasks.active', accent: true },
  { key: 'today_succeeded', labelKey: 'tasks.todaySucceeded', accent: false },
  { key: 'failed', labelKey: 'tasks.failed', accent: false },
  { key: 'total', labelKey: 'tasks.total', accent: false },
] as const;

/** The four counters; 0 until they are known. */
export function StatCards({ stats }: { stats: TaskStats | undefined }) {
  const t = useT();
  return (
    <div className="grid grid-cols-4 gap-3">
      {CARDS.map(({ key, labelKey, accent }) => (
        <Card key={key} className="!p-4">
          <div className={`font-mono text-[26px] leading-none font-semibold ${accent ? 'text-accent' : 'text-t1'}`}>
            {stats?.[key] ?? 0}
          </div>
          <div className="mt-2 text-[11.5px] text-t3">{t(labelKey)}</div>
        </Card>
      ))}
    </div>
  );
}
