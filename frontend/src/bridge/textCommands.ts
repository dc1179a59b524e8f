/**
 * The commands that write or read the texts a director types, and the text fields of each. A
 * module of data only, so the transport and the ordering of writes before reads both read it.
 */

/** The code of a typed-text write refused because a stored text moved from the base it was sent with. */
export const TEXT_CHANGED = 'E_TEXT_CHANGED';

/**
 * The writes of typed texts and their text fields. Each takes `basedOn`: for each text sent, the
 * stored text its typing began from; the native side refuses the write (E_TEXT_CHANGED) when a
 * stored text moved from it and is not already what is sent. "extra.age" names a member of the
 * object field `extra`, based on its own stored value (null for none).
 */
export const TYPED_TEXT_WRITES: Readonly<Record<string, readonly string[]>> = {
  asset_update: ['name', 'name_en', 'desc_prompt', 'persona_prompt', 'note', 'extra.age', 'extra.gender', 'extra.voice_id', 'extra.avatar'],
  episode_update: ['title', 'logline', 'script', 'recap'],
  project_update: ['title', 'title_en', 'genre', 'logline', 'style_prompt', 'negative_prompt'],
  shot_update: ['action_prompt', 'dialogue'],
};

/** Commands that change texts (or picks and timelines) that later commands read from the store. */
export const TEXT_WRITES: ReadonlySet<string> = new Set([...Object.keys(TYPED_TEXT_WRITES), 'edit_save', 'shot_set_assets']);

/** Commands whose work starts from stored texts: generations, language-model calls, renders and exports. */
export const TEXT_READS: ReadonlySet<string> = new Set([
  'asset_ai_suggest',
  'asset_gen_candidates',
  'asset_gen_images',
  'asset_gen_ref_images',
  'edit_export',
  'edit_gen_subtitles',
  'episode_ai_prev_recap',
  'episode_ai_recap',
  'episode_ai_review',
  'episode_ai_write_full',
  'episode_ai_write_script',
  'episode_split_shots',
  'export_fcpxml',
  'export_srt',
  'project_export_package',
  'shot_ai_continue',
  'shot_ai_review',
  'shot_compose_prompt',
  'shot_generate',
]);

/**
 * Reads that only wait for writes under way: the prompt preview is asked again after every
 * write, and storing a field the director is still typing in for it would store half a word.
 */
export const WAIT_ONLY: ReadonlySet<string> = new Set(['shot_compose_prompt']);

/**
 * The arguments of a typed-text write: `basedOn` holds the bases of the texts the patch sends,
 * and is left out when it holds none.
 */
export function withBasedOn<A extends { patch: object }>(command: string, args: A, basedOn?: object): A & { basedOn?: object } {
  const sent = args.patch;
  if (!basedOn || !isObject(sent)) return args;
  const given = basedOn as Record<string, unknown>;
  const bases: Record<string, unknown> = {};
  for (const field of TYPED_TEXT_WRITES[command] ?? []) {
    const [name, member] = field.split('.');
    if (member === undefined) {
      if (name in sent && typeof given[name] === 'string') bases[name] = given[name];
      continue;
    }
    const [sentObject, baseObject] = [sent[name], given[name]];
    if (isObject(sentObject) && member in sentObject && isObject(baseObject) && member in baseObject && isScalar(baseObject[member]))
      bases[name] = { ...(bases[name] as object | undefined), [member]: baseObject[member] };
  }
  return Object.keys(bases).length === 0 ? args : { ...args, basedOn: bases };
}

const isObject = (value: unknown): value is Record<string, unknown> => typeof value === 'object' && value !== null && !Array.isArray(value);

/** A stored member the director types: a text, a number, a choice, or null for none. */
const isScalar = (value: unknown) => value === null || ['string', 'number', 'boolean'].includes(typeof value);

/** The typed fields a write's patch sends, a member of an object field by its dotted name ("extra.age"). */
export function typedFieldsSent(command: string, patch: unknown): string[] {
  if (!isObject(patch)) return [];
  return (TYPED_TEXT_WRITES[command] ?? []).filter((field) => {
    const [name, member] = field.split('.');
    const sent = patch[name];
    return member === undefined ? name in patch : isObject(sent) && member in sent;
  });
}
