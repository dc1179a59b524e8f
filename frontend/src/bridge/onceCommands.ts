import { isRepeatedPress, pressMadeAt } from './repeatedPress';
import { PAID_COMMANDS } from './spending';

/**
 * The commands a second run of which would create a second record, spend credits again, sign in
 * again or find the state it changes already changed. The second press of one
 * wish (a double click, Enter pressed twice, a key's repeat) and the same call made twice at
 * once (two screens reacting to one event) get the first run's answer and send nothing.
 */
export const ONCE_COMMANDS: ReadonlySet<string> = new Set([
  // The language model's calls and speech, paid as they answer.
  ...PAID_COMMANDS,
  // Generations and uploads that cost credits.
  'asset_gen_candidates',
  'asset_gen_images',
  'asset_gen_ref_images',
  'edit_gen_subtitles_asr',
  'shot_generate',
  'upload_image_cloud',
  // Records made.
  'asset_add_ref_from_take',
  'asset_add_ref_image_data',
  'asset_create',
  'asset_upload_ref_image',
  'edit_import_media',
  'episode_create',
  'project_create',
  'project_import_package',
  'shot_create',
  // Signing in and accounts.
  'auth_forgot',
  'auth_login',
  'auth_register',
  'auth_reset',
  // Orders.
  'order_create_credits',
  'order_pay',
  'order_pay_mock',
  // Changes of state that a second run finds already made.
  'asset_delete',
  'edit_export',
  'episode_delete',
  'mcp_start',
  'mcp_stop',
  'shot_delete',
  'task_cancel',
  'task_retry',
]);

/**
 * How soon after a run started a call still counts as its repeat: the longest double click the
 * desktops allow, and longer than two presses of Enter.
 */
export const REPEAT_MS = 500;

interface Run {
  answer: Promise<unknown>;
  startedAt: number;
  /** When the press that started the run was made (its event's time stamp), if a press started it. */
  pressedAt: number | undefined;
  settled: boolean;
}

/** The runs going by command and arguments, and the latest run of each command. */
const going = new Map<string, Run>();
const latest = new Map<string, Run>();

const recent = (run: Run, now: number) => now - run.startedAt < REPEAT_MS;

/**
 * Whether the press being handled now belongs to the same wish as the press that started `run`:
 * judged by when the two presses were made, since a busy page may handle the second one after the
 * first run has answered. A run no press started is judged by when it started.
 */
function sameWish(run: Run, now: number, pressedAt: number | undefined): boolean {
  if (!run.settled) return true;
  if (run.pressedAt === undefined || pressedAt === undefined) return recent(run, now);
  return pressedAt - run.pressedAt < REPEAT_MS;
}

/**
 * `send()` for a once command, unless it repeats a run: the same call while that run goes on and
 * began a moment ago, or the second press of the press that started the command while its run
 * goes on or was made a moment before (its arguments may have changed with the first answer, as a
 * refined text does). Then it gets that run's answer. A run that never answers holds nothing up
 * for long, and a deliberate new press after an answer is sent.
 */
export function once<R>(name: string, args: object, send: () => Promise<R>): Promise<R> {
  if (!ONCE_COMMANDS.has(name)) return send();
  const key = `${name}\n${JSON.stringify(args)}`;
  const now = performance.now();
  const pressedAt = pressMadeAt();
  const same = going.get(key);
  const last = latest.get(name);
  const repeated = same && recent(same, now) ? same : last && isRepeatedPress() && sameWish(last, now, pressedAt) ? last : undefined;
  if (repeated) return repeated.answer as Promise<R>;
  const run: Run = { answer: send(), startedAt: now, pressedAt, settled: false };
  going.set(key, run);
  latest.set(name, run);
  const settle = () => {
    run.settled = true;
    if (going.get(key) === run) going.delete(key);
  };
  run.answer.then(settle, settle);
  return run.answer as Promise<R>;
}
