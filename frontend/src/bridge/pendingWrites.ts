import { asRejection } from './transport';

/**
 * Writes of stored texts and the commands that read them. Each call goes on its own connection,
 * so a generation pressed right after typing could reach the native side before the text's
 * write and work from the older text. A reading command therefore first has the screens store
 * what they hold unstored, then waits until every write of texts begun before it has answered;
 * when one of those failed, it is not sent and fails with that write's failure.
 */

/** Commands that change texts (or picks and timelines) that later commands read from the store. */
export const TEXT_WRITES: ReadonlySet<string> = new Set([
  'asset_update',
  'edit_save',
  'episode_update',
  'project_update',
  'shot_set_assets',
  'shot_update',
]);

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
const WAIT_ONLY: ReadonlySet<string> = new Set(['shot_compose_prompt']);

/** Stores a screen's unstored texts; `pageGoing` when the page is being left and can ask nothing. */
type StoreUnstored = (pageGoing: boolean) => unknown;

const unstoredStores = new Set<StoreUnstored>();
/** The command failure of each write refused last time, by command and arguments. */
const refused = new Map<string, unknown>();
/** Reads storing what is unstored right now. */
let storingForReads = 0;
const underWay = new Set<Promise<unknown>>();
/** The lists of writes that reads waiting now must see answered, writes begun meanwhile included. */
const watchers = new Set<Promise<unknown>[]>();

/**
 * Registers what stores a screen's unstored texts (typing not yet stored); it runs before a
 * reading command and when the page goes. Returns the removal.
 */
export function storeBeforeReads(store: StoreUnstored): () => void {
  unstoredStores.add(store);
  return () => void unstoredStores.delete(store);
}

/** Runs every registered store; resolves once each has finished, whatever its outcome. */
export async function storeUnstored(pageGoing = false): Promise<void> {
  await Promise.allSettled([...unstoredStores].map(async (store) => store(pageGoing)));
}

/** Follows a write of stored texts until it answers; `key` names its command and arguments. */
function trackWrite<R>(key: string, write: Promise<R>): Promise<R> {
  underWay.add(write);
  for (const watched of watchers) watched.push(write);
  write.then(
    () => {
      underWay.delete(write);
      refused.delete(key);
    },
    (failure: unknown) => {
      underWay.delete(write);
      if (asRejection(failure).code !== undefined) refused.set(key, failure);
    },
  );
  return write;
}

/**
 * Resolves once the texts a reading command works from are stored: unstored typing first (unless
 * `waitOnly`), then every write under way, including those begun while waiting. Rejects with the
 * first failure among them.
 */
export async function textsStored(waitOnly = false): Promise<void> {
  const watched = [...underWay];
  watchers.add(watched);
  try {
    if (!waitOnly) {
      storingForReads += 1;
      try {
        await storeUnstored();
      } finally {
        storingForReads -= 1;
      }
    }
    for (let seen = 0; seen < watched.length;) {
      const batch = watched.slice(seen);
      seen = watched.length;
      const failed = (await Promise.allSettled(batch)).find((outcome) => outcome.status === 'rejected');
      if (failed) throw failed.reason;
    }
  } finally {
    watchers.delete(watched);
  }
}

/**
 * `send()` ordered against the writes of stored texts, as the command's name asks. A read that
 * stores what is unstored does not send again a write just refused with the same arguments: it
 * fails with that refusal, which was told already.
 */
export function inTextOrder<R>(name: string, args: object, send: () => Promise<R>): Promise<R> {
  if (TEXT_WRITES.has(name)) {
    const key = `${name}\n${JSON.stringify(args)}`;
    const again = storingForReads > 0 && refused.has(key);
    return trackWrite(key, again ? Promise.reject(refused.get(key)) : send());
  }
  if (TEXT_READS.has(name)) return textsStored(WAIT_ONLY.has(name)).then(send);
  return send();
}
