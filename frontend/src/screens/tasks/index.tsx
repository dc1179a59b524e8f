import { useT } from '../../i18n/useT';
import { Card } from '../../ui';
import { Pager } from './Pager';
import { StatCards } from './StatCards';
import { TaskRow } from './TaskRow';
import { TASKS_PAGE_SIZE } from './tasksModel';
import { useTasksPage } from './useTasksPage';
import { isDamaged } from '../../bridge/api/listRow';
import { DamagedRowNotice } from '../shared/DamagedRowNotice';
import { ReadList } from '../shared/ReadList';

/** Route "/p/:projectId/tasks": the generation queue of every project, newest first. */
export default function TasksPage() {
  const t = useT();
  const view = useTasksPage();
  return (
    <div className="vm-slide flex flex-col gap-5 p-8">
      <StatCards stats={view.stats} />
      <Card className="!p-0">
        <ReadList read={view.read}>
          {(tasks) =>
            tasks.length === 0 ? (
              <div className="py-16 text-center text-[13px] text-t4">{t('tasks.empty')}</div>
            ) : (
              <ul>
                {tasks.map((task, i) =>
                  isDamaged(task) ? (
                    <li key={`damaged-${i}-${task.id}`} className="border-b border-line px-5 py-3 last:border-b-0">
                      <DamagedRowNotice row={task} />
                    </li>
                  ) : (
                    <TaskRow key={task.id} task={task} readAt={view.readAt} />
                  ),
                )}
              </ul>
            )
          }
        </ReadList>
      </Card>
      {view.count > TASKS_PAGE_SIZE && <Pager page={view.page} pages={view.pages} onPrevious={view.previous} onNext={view.next} />}
    </div>
  );
}
