import { connectionStore } from '../stores/connection';
import { TEXT_CHANGED, TEXT_READS, TEXT_WRITES, WAIT_ONLY } from './textCommands';
import { asRejection, CommandRejection, isConnectionLoss } from './transport';

/**
 * Writes of stored texts and the commands that read them. Each call goes on its own connection,
 * so a generation pressed right after typing could reach the native side before the text's
 * write and work from the older text. A reading command therefore first has the screens store
 * what they hold unstored, then waits until every write of texts begun before it has answered;
 * when one of those failed, it is not sent and fails with that write's failure.
 */

/** Stores a screen's unstored texts; `pageGoing` when the page is being left and can ask nothing. */
type StoreUnstored = (pageGoing: boolean) => unknown;

const unstoredStores = new Set<StoreUnstored>();
/** The command's own refusal of each write refused last time, by command and arguments; never a lost connection. */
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

/** The code of a store not made, and of a reading command not run, while the director has not chosen between two texts of a field: its detail names the field. */
export const TEXT_UNDECIDED = 'E_TEXT_UNDECIDED';

export const textUndecided = (field: string): CommandRejection => new CommandRejection(TEXT_UNDECIDED, field);

const runStores = (pageGoing: boolean) => Promise.allSettled([...unstoredStores].map(async (store) => store(pageGoing)));

/** Runs every registered store; resolves once each has finished, whatever its outcome. */
export async function storeUnstored(pageGoing = false): Promise<void> {
  await runStores(pageGoing);
}

/** Runs every registered store for a reading command: rejects when one left a text undecided. */
async function storeForRead(): Promise<void> {
  const undecided = (await runStores(false)).find(
    (outcome): outcome is PromiseRejectedResult => outcome.status === 'rejected' && asRejection(outcome.reason).code === TEXT_UNDECIDED,
  );
  if (undecided) throw undecided.reason;
}

/**
 * Whether a write failed for a lost connection since the page last reached its server. Such a
 * write is no answer of the store: what is still unstored is stored again once the server answers.
 * A connection that answers other calls but loses the writes again (a request the browser cuts
 * off alone) would have them sent on every answer: each further round waits longer, up to
 * `RESEND_MAX_MS`, until a write is stored.
 */
let lostWrites = false;
const RESEND_MAX_MS = 30_000;
let resendDelay = 0;
let resendDue: ReturnType<typeof setTimeout> | undefined;
connectionStore.subscribe(({ loss }) => {
  if (loss !== null || !lostWrites || resendDue !== undefined) return;
  resendDue = setTimeout(() => {
    resendDue = undefined;
    // Lost again meanwhile: the next answer sends them.
    if (connectionStore.getState().loss !== null) return;
    lostWrites = false;
    void storeUnstored();
  }, resendDelay);
  resendDelay = Math.min(Math.max(1000, resendDelay * 2), RESEND_MAX_MS);
});

/** Follows a write of stored texts until it answers; `key` names its command and arguments. */
function trackWrite<R>(key: string, write: Promise<R>): Promise<R> {
  underWay.add(write);
  for (const watched of watchers) watched.push(write);
  write.then(
    () => {
      underWay.delete(write);
      refused.delete(key);
      resendDelay = 0;
    },
    (failure: unknown) => {
      underWay.delete(write);
      if (isConnectionLoss(failure)) lostWrites = true;
      else if (asRejection(failure).code !== undefined) refused.set(key, failure);
    },
  );
  return write;
}

/**
 * Resolves once the texts a reading command works from are stored: unstored typing first (unless
 * `waitOnly`), then every write under way, including those begun while waiting. Rejects with the
 * first failure among them, or as undecided when a store left a text undecided.
 */
export async function textsStored(waitOnly = false): Promise<void> {
  const watched = [...underWay];
  watchers.add(watched);
  try {
    if (!waitOnly) {
      storingForReads += 1;
      try {
        await storeForRead();
      } finally {
        storingForReads -= 1;
      }
    }
    for (let seen = 0; seen < watched.length;) {
      const batch = watched.slice(seen);
      seen = watched.length;
      // A write refused for a moved text is asked about and written again by its store, waited for above.
      const failed = (await Promise.allSettled(batch)).find(
        (outcome): outcome is PromiseRejectedResult => outcome.status === 'rejected' && asRejection(outcome.reason).code !== TEXT_CHANGED,
      );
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
