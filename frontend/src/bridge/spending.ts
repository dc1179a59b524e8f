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
