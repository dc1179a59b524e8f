import { isRepeatedPress } from './repeatedPress';

/**
 * The commands a second run of which would create a second record, spend credits again, sign in
 * again or find the state it changes already changed. A run of one of them with the same
 * arguments as one started a moment ago is the same wish sent twice (a double click, Enter
 * pressed twice, a key repeat, two screens reacting to one event): it gets that run's answer
 * and sends nothing. While a run goes on, its button is disabled besides.
 */
export const ONCE_COMMANDS: ReadonlySet<string> = new Set([
  // The paid language-model calls.
  'ai_suggest_project',
  'asset_ai_suggest',
  'episode_ai_prev_recap',
  'episode_ai_recap',
  'episode_ai_review',
  'episode_ai_write_full',
  'episode_ai_write_script',
  'episode_split_shots',
  'shot_ai_continue',
  'shot_ai_review',
  // Generations, speech and uploads that cost credits.
  'asset_gen_candidates',
  'asset_gen_images',
  'asset_gen_ref_images',
  'edit_gen_subtitles_asr',
  'shot_generate',
  'upload_image_cloud',
  'voice_clone',
  'voice_tts',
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
 * How long after a run started an identical call still counts as the same wish, whether or not
 * that run has ended: the longest double click the desktops allow, and longer than two presses
 * of Enter or a key's repeat. A later call is sent, so a run that never answers holds nothing up.
 */
export const REPEAT_MS = 500;

interface Run {
  answer: Promise<unknown>;
}

/** The runs started a moment ago by command and arguments, and the latest of each command. */
const runs = new Map<string, Run>();
const latest = new Map<string, Run>();

/**
 * `send()` for a once command, unless it repeats a run started a moment ago: the same
 * arguments, or the second press of the press that started the command (its arguments may have
 * changed with the first answer, as a refined text does). Then it gets that run's answer.
 */
export function once<R>(name: string, args: object, send: () => Promise<R>): Promise<R> {
  if (!ONCE_COMMANDS.has(name)) return send();
  const key = `${name}\n${JSON.stringify(args)}`;
  const repeated = runs.get(key) ?? (isRepeatedPress() ? latest.get(name) : undefined);
  if (repeated) return repeated.answer as Promise<R>;
  const run: Run = { answer: send() };
  runs.set(key, run);
  latest.set(name, run);
  const windowOver = new Promise((resolve) => setTimeout(resolve, REPEAT_MS));
  void windowOver.then(() => runs.get(key) === run && runs.delete(key));
  // A held key repeats for as long as it is held: while the run goes on, that is no new wish.
  void Promise.allSettled([run.answer, windowOver]).then(() => latest.get(name) === run && latest.delete(name));
  return run.answer as Promise<R>;
}
