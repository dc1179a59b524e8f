import { useRef } from 'react';
import { useT } from '../../i18n/useT';
import { Card } from '../../ui';
import { Pager } from './Pager';
import { StatCards } from './StatCards';
import { TaskRow } from './TaskRow';
import { TASKS_PAGE_SIZE } from './tasksModel';
import { useSettledPlaces } from './useSettledPlaces';
import { useTasksPage } from './useTasksPage';
import { WaitingTasksPill } from './WaitingTasksPill';
import { isDamaged } from '../../bridge/api/listRow';
import { DamagedRowNotice } from '../shared/DamagedRowNotice';
import { ReadList } from '../shared/ReadList';

/** Route "/p/:projectId/tasks": the generation queue of every project, newest first. */
export default function TasksPage() {
  const t = useT();
  const view = useTasksPage();
  const settleClick = useSettledPlaces(view.tasks.map((task) => task.id));
  const list = useRef<HTMLUListElement>(null);
  const showWaiting = () => {
    // Shown from the keyboard: the focus stays in the list rather than going with the pill.
    if (document.activeElement?.closest('[data-waiting-tasks]')) list.current?.focus({ preventScroll: true });
    view.showWaiting();
  };
  return (
    <div className="vm-slide flex flex-col gap-5 p-8">
      <StatCards stats={view.stats} />
      <div className="relative" data-rows-held={view.held || undefined} {...view.holdListeners}>
        {view.waiting > 0 && <WaitingTasksPill count={view.waiting} more={view.more} onShow={showWaiting} />}
        <Card className="!p-0">
          <ReadList read={view.read}>
            {() =>
              view.tasks.length === 0 ? (
                <div className="py-16 text-center text-[13px] text-t4">{t('tasks.empty')}</div>
              ) : (
                <ul ref={list} tabIndex={-1} onClickCapture={settleClick} className="outline-none">
                  {view.tasks.map((task, i) =>
                    isDamaged(task) ? (
                      <li key={`damaged-${i}-${task.id}`} className="border-b border-line px-5 py-3 last:border-b-0">
                        <DamagedRowNotice row={task} />
                      </li>
                    ) : (
                      <TaskRow key={task.id} task={task} readAt={view.readAt} here={view.here} />
                    ),
                  )}
                </ul>
              )
            }
          </ReadList>
        </Card>
      </div>
      {view.count > TASKS_PAGE_SIZE && <Pager page={view.page} pages={view.pages} onPrevious={view.previous} onNext={view.next} />}
    </div>
  );
}
