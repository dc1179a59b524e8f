import type { ListRow } from './listRow';
import { invokeCommand as call } from '../invoke';

/** The states of a generation task, as the native queue stores them. */
export const TASK_STATUSES = ['queued', 'submitted', 'polling', 'succeeded', 'failed', 'canceled'] as const;
export type TaskStatus = (typeof TASK_STATUSES)[number];

const ACTIVE: ReadonlySet<string> = new Set<TaskStatus>(['queued', 'submitted', 'polling']);

/** While active the queue still owes the task work: it may still charge and deliver a take. Any other text is not active. */
export function isActive(status: string | null | undefined): boolean {
  return ACTIVE.has(status ?? '');
}

export interface TaskDTO {
  id: string;
  kind: string;
  target_type: string;
  target_id: string;
  provider: string;
  provider_task_id: string | null;
  status: TaskStatus;
  error_code: string | null;
  error_msg: string | null;
  cost_credits: number | null;
  billing_mode: string | null;
  created_at: number;
  updated_at: number;
  /** The account its job was posted under, when one was posted. */
  job_account_email: string | null;
  /** The address of the service its job was posted at, when one was posted. */
  job_service: string | null;
  /** While its job's reads meet answers that are not the service's own: the latest, as a short neutral text
   * ("HTTP 404: …", "no answer: …"); kept on a run that ended on them. */
  passing_answer: string | null;
  /** Since when its job's reads have met such answers, in ms since the epoch. */
  passing_since: number | null;
}

export interface TaskStats {
  active: number;
  today_succeeded: number;
  failed: number;
  total: number;
}

/** The generation tasks of every project. */
export const taskApi = {
  /** Newest first; the native defaults are 100 rows from offset 0. */
  taskList: (limit?: number, offset?: number) => call<ListRow<TaskDTO>[]>('task_list', { limit, offset }),
  taskCount: () => call<number>('task_count'),
  taskCancel: (id: string) => call<null>('task_cancel', { id }),
  taskRetry: (id: string) => call<null>('task_retry', { id }),
  taskStats: () => call<TaskStats>('task_stats'),
};
