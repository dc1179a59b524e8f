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

// The native details that tell failures of one code apart: each begins with these words.
const FOREIGN_ANSWERS = '查询这个生成任务时收到的都不是服务本身的回答';
export const ANSWER_LOST = '服务可能已收到这个生成任务并会为它扣费，只是回答没有送到。重试会再次提交，可能再次扣费。原因：';
const TARGET_DELETED = '这段视频所属的镜头或分集已被删除，结果无法保存。';

type Failure = Partial<Pick<TaskDTO, 'error_code' | 'error_msg'>>;

const failedWith = (task: Failure, codes: readonly string[], start: string) =>
  codes.includes(task.error_code ?? '') && (task.error_msg ?? '').startsWith(start);

/** Its polls met nothing but answers that are not the service's own for the bound: the run ended keeping the job. */
export const endedOnForeignAnswers = (task: Failure): boolean => failedWith(task, ['E_NETWORK'], FOREIGN_ANSWERS);

/** The post left and its answer was lost or was not the service's own: the job may have been made and charged. */
export const answerLostAfterPost = (task: Failure): boolean => failedWith(task, ['E_SERVER', 'E_NETWORK'], ANSWER_LOST);

/** The shot or episode the result was for is gone: the result cannot be stored. */
export const targetDeleted = (task: Failure): boolean => failedWith(task, ['E_NOT_FOUND'], TARGET_DELETED);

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
