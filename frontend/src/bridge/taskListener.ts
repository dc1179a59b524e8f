import { useEffect } from 'react';
import { useQueryClient, type QueryClient } from '@tanstack/react-query';
import { t } from '../i18n/useT';
import { showToast } from '../stores/toast';
import { listen } from './shell';
import type { TaskDTO } from './types';

/** Marks what a task change makes stale and tells the user when a task ends. */
export function handleTaskUpdated(client: QueryClient, task: Partial<TaskDTO>): void {
  void client.invalidateQueries({ queryKey: ['tasks'] });
  void client.invalidateQueries({ queryKey: ['taskStats'] });
  if (task.target_type === 'shot') {
    void client.invalidateQueries({ queryKey: ['shots'] });
    void client.invalidateQueries({ queryKey: ['takes', task.target_id] });
  } else if (task.target_type === 'asset') {
    void client.invalidateQueries({ queryKey: ['assets'] });
  }
  const ended = task.status === 'succeeded' || task.status === 'failed';
  if (ended) void client.invalidateQueries({ queryKey: ['authStatus'] });
  if (task.status === 'succeeded') showToast(t('tasks.doneToast'), 'info');
  if (task.status === 'failed') showToast(t('tasks.failToast', { values: { code: task.error_code ?? 'E_PROVIDER' } }), 'info');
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
