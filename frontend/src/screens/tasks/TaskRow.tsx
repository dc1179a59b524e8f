import { useState } from 'react';
import { isActive, taskApi, type TaskDTO } from '../../bridge/api/task';
import { queryKeys } from '../../bridge/queryKeys';
import { useCommand } from '../../bridge/useCommand';
import { boundedText } from '../../lib/boundedText';
import { useT } from '../../i18n/useT';
import { Badge, Button } from '../../ui';
import { awaitedWords, rowAction, rowNote, showsDate, statusColor, targetLabel, type Whereabouts, type Words } from './tasksModel';

// Cancelling or retrying changes the list and, under the same prefix, its counters.
const CHANGED = [queryKeys.tasks()];

const timeOfDay = new Intl.DateTimeFormat(undefined, { hour: '2-digit', minute: '2-digit', second: '2-digit' });
const dateAndTime = new Intl.DateTimeFormat(undefined, { dateStyle: 'short', timeStyle: 'medium' });

/**
 * One task: status, kind and target, its error or how its polls fare, when it was made (with its
 * date unless made on the day of `readAt`), and what can be done to it. `here` is the service set
 * and the account signed in now, which a job kept for its own decides the advice by.
 */
export function TaskRow({ task, readAt, here }: { task: TaskDTO; readAt: number; here: Whereabouts }) {
  const t = useT();
  const say = (told: Words | string) => (typeof told === 'string' ? told : t(told.key, { values: told.values }));
  const cancel = useCommand(taskApi.taskCancel, { invalidate: CHANGED });
  // The native side refuses a retry while another account or service is signed in: the row
  // names them, whose sign-in lets the retry fetch the job it paid for.
  const retry = useCommand(taskApi.taskRetry, {
    invalidate: CHANGED,
    codeKeys: { E_OTHER_ACCOUNT: () => say(awaitedWords(task, task.job_account_email ?? '', here.service)) },
  });
  const action = rowAction(task.status);
  // One button whose action follows the status: a cancel that turns into a retry under the
  // pointer lets the second press of a double click go by.
  const command = action === 'retry' ? retry : cancel;
  const note = rowNote(task, here, (ms) => timeOfDay.format(ms));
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
        {note && <TaskNote text={say(note.told)} failure={note.failure} />}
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

/** The note on one line, in the error's colour for a failure; a click opens the whole text, which the tooltip also holds. */
function TaskNote({ text, failure }: { text: string; failure: boolean }) {
  const [open, setOpen] = useState(false);
  return (
    <button
      type="button"
      title={text}
      aria-expanded={open}
      onClick={() => setOpen((now) => !now)}
      className={`mt-1 block max-w-full text-left text-[11.5px] ${failure ? 'text-err' : 'text-t3'} ${open ? 'whitespace-pre-wrap [overflow-wrap:anywhere]' : 'truncate'}`}
    >
      {open ? text : boundedText(text)}
    </button>
  );
}
