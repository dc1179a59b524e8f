import { useT } from '../../i18n/useT';
import type { WorkbenchCounts } from './workbenchModel';

/** Six numbers over their labels, and how many records none of them counts; the task count pulses while work runs. */
export function CountTiles({ counts, activeTasks }: { counts: WorkbenchCounts; activeTasks: number }) {
  const t = useT();
  const tiles = [
    { key: 'character', label: t('assets.kinds.character'), value: counts.character },
    { key: 'scene', label: t('assets.kinds.scene'), value: counts.scene },
    { key: 'prop', label: t('assets.kinds.prop'), value: counts.prop },
    { key: 'episodes', label: t('nav.episodes'), value: counts.episodes },
    { key: 'shots', label: t('nav.shots'), value: counts.shots },
    { key: 'tasks', label: t('workbench.activeTasks'), value: activeTasks },
  ];
  return (
    <div className="mt-6 grid grid-cols-3 gap-3 sm:grid-cols-6">
      {tiles.map(({ key, label, value }) => (
        <div key={key} data-count={key} className="rounded-xl border border-line bg-card px-4 py-3">
          <div className="flex items-center gap-2 font-mono text-[26px] font-semibold">
            {value}
            {key === 'tasks' && value > 0 && <span data-pulse className="vm-pulse h-2 w-2 rounded-full bg-accent" />}
          </div>
          <div className="mt-1 truncate text-[11.5px] text-t3">{label}</div>
        </div>
      ))}
      {counts.unreadable > 0 && (
        <p data-unreadable-count className="col-span-full text-[12px] text-err">
          {t('workbench.unreadable', { values: { count: counts.unreadable } })}
        </p>
      )}
    </div>
  );
}
