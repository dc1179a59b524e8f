import {
  ANSWER_LOST,
  answerLostAfterPost,
  endedOnForeignAnswers,
  isActive,
  targetDeleted,
  type TaskDTO,
  type TaskStatus,
} from '../../bridge/api/task';
import type { Values } from '../../i18n/translate';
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

/**
 * The account a task's job waits for: a task failed, or a retry refused, because another account
 * is signed in names it in the director's language. Null for any other task.
 */
export function accountAwaited(task: Pick<TaskDTO, 'error_code' | 'job_account_email'>): string | null {
  return task.error_code === 'E_OTHER_ACCOUNT' && task.job_account_email ? task.job_account_email : null;
}

/**
 * The service a task's job was posted at, when it is not the one set now (`serviceNow`, undefined
 * while not known): an account of another service is never this one's, so the row names both.
 */
export function serviceElsewhere(task: Pick<TaskDTO, 'job_service'>, serviceNow: string | undefined): string | null {
  if (!task.job_service) return null;
  if (serviceNow !== undefined && serviceAddress(task.job_service) === serviceAddress(serviceNow)) return null;
  return task.job_service;
}

/** An address as the native side tells services apart: scheme and host in small letters, no trailing "/". */
function serviceAddress(address: string): string {
  const trimmed = address.replace(/\/+$/, '');
  const authorityEnd = trimmed.indexOf('/', trimmed.indexOf('://') + 3);
  const cut = authorityEnd < 0 ? trimmed.length : authorityEnd;
  return trimmed.slice(0, cut).toLowerCase() + trimmed.slice(cut);
}

/** Where the director is now: the service set and the account signed in there (undefined while not read). */
export interface Whereabouts {
  service: string | undefined;
  email: string | null | undefined;
}

/** Words from the tables: a key and its values. */
export interface Words {
  key: string;
  values?: Values;
}

/**
 * What a refused retry of a task whose job waits for `email` tells: its account, and its service
 * when another one is set now.
 */
export function awaitedWords(task: Pick<TaskDTO, 'job_service'>, email: string, serviceNow: string | undefined): Words {
  const service = serviceElsewhere(task, serviceNow);
  return service ? { key: 'tasks.otherService', values: { email, service } } : { key: 'tasks.otherAccount', values: { email } };
}

/** What the row says under its kind. */
export interface RowNote {
  /** Words from the tables, or the native error line where the page knows no words for the failure. */
  told: Words | string;
  /** A failure (told as such), rather than how a running task fares. */
  failure: boolean;
}

type NoteTask = Pick<
  TaskDTO,
  'status' | 'error_code' | 'error_msg' | 'job_account_email' | 'job_service' | 'passing_answer' | 'passing_since'
>;

/** Answers that are not the service's own, with the time of day they began (told by `timeOfDay`). */
function foreignAnswers(task: NoteTask, timeOfDay: (ms: number) => string): Values | null {
  if (!task.passing_answer || task.passing_since === null) return null;
  return { answer: task.passing_answer, time: timeOfDay(task.passing_since) };
}

/**
 * The row's note: a running task whose polls meet answers that are not the service's own names
 * them; a failed one says, in the director's language, what happened and what its retry does
 * where the page knows the failure, and shows the native line otherwise.
 */
export function rowNote(task: NoteTask, here: Whereabouts, timeOfDay: (ms: number) => string): RowNote | null {
  const met = foreignAnswers(task, timeOfDay);
  if (isActive(task.status)) return met ? { told: { key: 'tasks.foreignAnswers', values: met }, failure: false } : null;
  if (task.status !== 'failed') return null;
  const failed = (told: Words | string): RowNote => ({ told, failure: true });
  const email = accountAwaited(task);
  if (email) {
    const back = here.email === email && here.service !== undefined && serviceElsewhere(task, here.service) === null;
    return failed(back ? { key: 'tasks.accountBack', values: { email } } : awaitedWords(task, email, here.service));
  }
  if (endedOnForeignAnswers(task))
    return failed(met ? { key: 'tasks.foreignAnswersEnded', values: met } : { key: 'tasks.foreignAnswersEndedUnnamed' });
  if (answerLostAfterPost(task)) return failed({ key: 'tasks.answerLost', values: { reason: task.error_msg!.slice(ANSWER_LOST.length) } });
  if (targetDeleted(task)) return failed({ key: 'tasks.targetDeleted' });
  const line = errorLine(task);
  return line ? failed(line) : null;
}

/** The error line of a failed task, "<code>: <message>"; null when there is nothing to tell. */
export function errorLine(task: Pick<TaskDTO, 'status' | 'error_code' | 'error_msg'>): string | null {
  if (task.status !== 'failed' || !task.error_msg) return null;
  return `${task.error_code ?? ''}: ${task.error_msg}`;
}

/** A task made on another day than `now` (local time) shows its date as well as its time. */
export function showsDate(createdAt: number, now: number): boolean {
  return new Date(createdAt).toDateString() !== new Date(now).toDateString();
}

/** The list while its rows are held in their places (see useHeldRows). */
export interface HeldPage<R> {
  /** The rows in their places, each as last read. */
  rows: R[];
  /** Rows read above the first held one: tasks that came since the rows were held. */
  waiting: number;
  /** More came than the read reaches: `waiting` is then the least there are. */
  more: boolean;
  /** How many rows to read so that the held ones are read again below those that came. */
  reach: number;
}

/**
 * The page to show from the rows last read (`latest`, newest first): the first page of them, or,
 * with rows held, those rows in their places with what was read of each since. A task that came
 * above them waits, counted, instead of pushing them down; up to one page of them is read past.
 */
export function heldPage<R extends { id: string }>(held: readonly R[] | null, latest: readonly R[]): HeldPage<R> {
  if (!held) return { rows: latest.slice(0, TASKS_PAGE_SIZE), waiting: 0, more: false, reach: TASKS_PAGE_SIZE };
  // A row so damaged that even its id is unreadable is matched with nothing.
  const heldIds = new Set(held.map((row) => row.id).filter(Boolean));
  const read = new Map(latest.filter((row) => heldIds.has(row.id)).map((row) => [row.id, row]));
  const first = latest.findIndex((row) => heldIds.has(row.id));
  const waiting = first < 0 ? latest.length : first;
  return {
    rows: held.map((row) => read.get(row.id) ?? row),
    waiting,
    more: first < 0 && waiting > 0,
    reach: TASKS_PAGE_SIZE + Math.min(waiting, TASKS_PAGE_SIZE),
  };
}
