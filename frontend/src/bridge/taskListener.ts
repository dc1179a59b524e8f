import { useEffect } from 'react';
import { useQueryClient, type QueryClient } from '@tanstack/react-query';
import { t } from '../i18n/useT';
import { showToast } from '../stores/toast';
import { endedOnForeignAnswers, type TaskDTO } from './api/task';
import { assetViews, queryKeys } from './queryKeys';
import { listen } from './shell';

/** The tasks last heard to have ended, newest last; enough for the answers still on their way. */
const endedTasks = new Set<string>();
const ENDED_KEPT = 200;

function noteEnded(id: string): void {
  endedTasks.delete(id);
  endedTasks.add(id);
  if (endedTasks.size > ENDED_KEPT) endedTasks.delete(endedTasks.values().next().value as string);
}

/**
 * Whether the task has been heard to end. A task refused at once (no sign-in, too few credits)
 * may end before the answer of the command that queued it reaches the page: that answer then
 * tells nothing more.
 */
export const hasEnded = (id: string): boolean => endedTasks.has(id);

/** Marks what a task change makes stale and tells the user when a task ends. */
export function handleTaskUpdated(client: QueryClient, task: Partial<TaskDTO>): void {
  const stale = (queryKey: readonly unknown[]) => void client.invalidateQueries({ queryKey });
  stale(queryKeys.tasks());
  const ended = task.status === 'succeeded' || task.status === 'failed';
  if (ended && task.id !== undefined) noteEnded(task.id);
  if (task.target_type === 'shot') {
    stale(queryKeys.shots());
    // An event without a target id still marks the shot lists, never every shot's takes.
    if (task.target_id !== undefined) stale(queryKeys.takes(task.target_id));
  } else if (task.target_type === 'asset' && ended) {
    // An ended image task has stored its images for the asset and its project's image library:
    // every view of them reads what is stored. The event names the asset, not its project, so
    // every project's are marked; a task still running has stored nothing yet.
    for (const queryKey of assetViews()) stale(queryKey);
    stale(queryKeys.genLibrary());
  }
  if (ended) stale(queryKeys.authStatus());
  // Another service or account than the job's: the address may have been changed where the page
  // did not see it (another tab, an agent, a command), and the advice of every such row follows it.
  const keptElsewhere = task.status === 'failed' && task.error_code === KEPT_ELSEWHERE;
  if (keptElsewhere) stale(queryKeys.settings());
  if (task.status === 'succeeded') showToast(t('tasks.doneToast'), 'info');
  if (task.status === 'failed') showToast(failureToast(task, keptElsewhere), 'info');
}

/** What an ended run tells: a run that ended keeping its job says so, never that generation failed. */
function failureToast(task: Partial<TaskDTO>, keptElsewhere: boolean): string {
  if (keptElsewhere) return keptToast(task);
  if (endedOnForeignAnswers(task)) return t('tasks.foreignAnswersEndedUnnamed');
  return t('tasks.failToast', { values: { code: task.error_code ?? 'E_PROVIDER' } });
}

/** The code of a run ended because its job belongs to another service or account: the job is kept, not failed. */
const KEPT_ELSEWHERE = 'E_OTHER_ACCOUNT';

/** A run ended keeping its paid job for its own service and account, named where known. */
function keptToast({ job_service: service, job_account_email: email }: Partial<TaskDTO>): string {
  return service && email ? t('tasks.keptToast', { values: { service, email } }) : t('tasks.keptToastUnnamed');
}

/** Listens to "task_updated" while the calling component (the project layout) is mounted. */
export function useTaskListener(): void {
  const client = useQueryClient();
  useEffect(() => {
    let unlisten: (() => void) | null = null;
    let left = false;
    void listen('task_updated', (payload) => handleTaskUpdated(client, (payload ?? {}) as Partial<TaskDTO>)).then(
      (stop) => {
        // Left before the subscription was in place: end it as soon as it exists.
        if (left) stop();
        else unlisten = stop;
      },
      () => undefined,
    );
    return () => {
      left = true;
      unlisten?.();
    };
  }, [client]);
}
