import { ArrowUp } from 'lucide-react';
import { useT } from '../../i18n/useT';

/**
 * Tells of tasks that came while the rows were held, over the list's top edge so that showing or
 * hiding it moves no row; a press shows them.
 */
export function WaitingTasksPill({ count, more, onShow }: { count: number; more: boolean; onShow: () => void }) {
  const t = useT();
  return (
    <button
      type="button"
      data-waiting-tasks
      onClick={onShow}
      className="absolute top-0 left-1/2 z-10 flex -translate-x-1/2 -translate-y-1/2 items-center gap-1.5 rounded-full bg-accent px-3 py-1 text-[12px] font-medium whitespace-nowrap text-on-accent shadow-md hover:bg-accent-hi"
    >
      <ArrowUp size={12} aria-hidden />
      {t(more ? 'tasks.newTasksMore' : 'tasks.newTasks', { values: { count } })}
    </button>
  );
}
