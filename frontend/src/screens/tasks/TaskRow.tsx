import { useState } from 'react';
import { isActive, taskApi, type TaskDTO } from '../../bridge/api/task';
import { useSettings } from '../../bridge/hooks';
import { queryKeys } from '../../bridge/queryKeys';
import { useCommand } from '../../bridge/useCommand';
import { boundedText } from '../../lib/boundedText';
import { useT } from '../../i18n/useT';
import { Badge, Button } from '../../ui';
import { accountAwaited, errorLine, rowAction, serviceElsewhere, showsDate, statusColor, targetLabel } from './tasksModel';

// Cancelling or retrying changes the list and, under the same prefix, its counters.
const CHANGED = [queryKeys.tasks()];

const timeOfDay = new Intl.DateTimeFormat(undefined, { hour: '2-digit', minute: '2-digit', second: '2-digit' });
const dateAndTime = new Intl.DateTimeFormat(undefined, { dateStyle: 'short', timeStyle: 'medium' });

/**
 * One task: status, kind and target, its error, when it was made (with its date unless made on the
 * day of `readAt`), and what can be done to it.
 */
export function TaskRow({ task, readAt }: { task: TaskDTO; readAt: number }) {
  const t = useT();
  const service = serviceElsewhere(task, useSettings().data?.server_base_url);
  // Where the job waits: its account, and its service when another one is set now.
  const awaitedAt = (email: string) =>
    service ? t('tasks.otherService', { values: { email, service } }) : t('tasks.otherAccount', { values: { email } });
  const cancel = useCommand(taskApi.taskCancel, { invalidate: CHANGED });
  // The native side refuses a retry while another account or service is signed in: the row
  // names them, whose sign-in lets the retry fetch the job it paid for.
  const retry = useCommand(taskApi.taskRetry, {
    invalidate: CHANGED,
    codeKeys: { E_OTHER_ACCOUNT: () => awaitedAt(task.job_account_email ?? '') },
  });
  const action = rowAction(task.status);
  // One button whose action follows the status: a cancel that turns into a retry under the
  // pointer lets the second press of a double click go by.
  const command = action === 'retry' ? retry : cancel;
  const awaited = task.status === 'failed' ? accountAwaited(task) : null;
  const error = awaited ? awaitedAt(awaited) : errorLine(task);
  return (
    <li className="flex items-center gap-4 border-b border-line px-5 py-3 last:border-b-0">
      <div className="w-[72px] shrink-0">
        <Badge color={statusColor(task.status)}>{t(`tasks.statuses.${task.status}`, { default: task.status })}</Badge>
      </div>
      <div className="min-w-0 flex-1">
        <div className="flex items-baseline gap-2">
          <span className="text-[13px] text-t1">{t(`tasks.kinds.${task.kind}`, { default: task.kind })}</span>
          <span className="font-mono text-[11px] text-t4">{targetLabel(task)}</span>
        </div>
        {error && <TaskError text={error} />}
        {isActive(task.status) && <div aria-hidden className="vm-pulse mt-2 h-[3px] w-[160px] rounded-full bg-accent/70" />}
      </div>
      <time dateTime={new Date(task.created_at).toISOString()} className="shrink-0 font-mono text-[11px] text-t4">
        {(showsDate(task.created_at, readAt) ? dateAndTime : timeOfDay).format(task.created_at)}
      </time>
      <div className="flex w-[84px] shrink-0 justify-end">
        {action && (
          <Button
            variant="secondary"
            className="!px-3 !py-1 !text-[12px]"
            action={action}
            disabled={command.pending}
            onClick={() => void command.run(task.id)}
          >
            {t(`tasks.${action}`)}
          </Button>
        )}
      </div>
    </li>
  );
}

/** The error on one line; a click opens the whole text, which the tooltip also holds. */
function TaskError({ text }: { text: string }) {
  const [open, setOpen] = useState(false);
  return (
    <button
      type="button"
      title={text}
      aria-expanded={open}
      onClick={() => setOpen((now) => !now)}
      className={`mt-1 block max-w-full text-left text-[11.5px] text-err ${open ? 'whitespace-pre-wrap [overflow-wrap:anywhere]' : 'truncate'}`}
    >
      {open ? text : boundedText(text)}
    </button>
  );
}
