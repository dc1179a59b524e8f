/**
 * The commands that spend the account's credits before they answer: every call of the language
 * model, and speech. (Generations spend when their task ends, which the task listener hears.)
 */
export const PAID_COMMANDS: ReadonlySet<string> = new Set([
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
  'voice_clone',
  'voice_tts',
]);

const listeners = new Set<() => void>();

/** Calls `listener` whenever a paid command has answered; returns the unsubscription. */
export function onSpent(listener: () => void): () => void {
  listeners.add(listener);
  return () => void listeners.delete(listener);
}

/**
 * `send()`, and for a paid command, the listeners told once it has answered, whether it succeeded
 * or failed: a failure after the service's answer (a reply that could not be read) was charged too.
 */
export function spending<R>(name: string, send: () => Promise<R>): Promise<R> {
  if (!PAID_COMMANDS.has(name)) return send();
  const answer = send();
  const tell = () => listeners.forEach((listener) => listener());
  answer.then(tell, tell);
  return answer;
}
