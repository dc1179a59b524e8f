import type { TaskDTO, TaskStatus } from '../../bridge/api/task';
import type { BadgeColor } from '../../ui';

export const TASKS_PAGE_SIZE = 20;

const STATUS_COLORS: Record<TaskStatus, BadgeColor> = {
  queued: 'gray',
  submitted: 'accent',
  polling: 'accent',
  succeeded: 'ok',
  failed: 'err',
  canceled: 'gray',
};

/** Pages of 20; one while the count is not known. */
export function pageCount(taskCount: number | undefined): number {
  return Math.max(1, Math.ceil((taskCount ?? 0) / TASKS_PAGE_SIZE));
}

/** The page to show once the count has changed: the last one when the index lies beyond it. */
export function clampPage(index: number, pages: number): number {
  return index > 0 && index >= pages ? pages - 1 : index;
}

export const statusColor = (status: string): BadgeColor => STATUS_COLORS[status as TaskStatus] ?? 'gray';

/** Only a waiting task can be cancelled; a failed or cancelled one can be tried again. */
export function rowAction(status: string): 'cancel' | 'retry' | null {
  if (status === 'queued') return 'cancel';
  if (status === 'failed' || status === 'canceled') return 'retry';
  return null;
}

/** What the task works on: its type and the last 8 characters of its id ("shot:1a2b3c4d"). */
export const targetLabel = (task: Pick<TaskDTO, 'target_type' | 'target_id'>) => `${task.target_type}:${task.target_id.slice(-8)}`;

/** The error line of a failed task, "<code>: <message>"; null when there is nothing to tell. */
export function errorLine(task: Pick<TaskDTO, 'status' | 'error_code' | 'error_msg'>): string | null {
  if (task.status !== 'failed' || !task.error_msg) return null;
  return `${task.error_code ?? ''}: ${task.error_msg}`;
}

/** A task made on another day than `now` (local time) shows its date as well as its time. */
export function showsDate(createdAt: number, now: number): boolean {
  return new Date(createdAt).toDateString() !== new Date(now).toDateString();
}
