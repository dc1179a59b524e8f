import { TEXT_CHANGED, TEXT_READS, TEXT_WRITES, WAIT_ONLY } from './textCommands';
import { answeredWrite, resumedWrite, untilWriteHeld, type HeldWrite } from './lostWrites';
import { noteOwnWrite, tellTakenOverStored, writtenFromNow } from './ownWrites';
import { asRejection, CommandRejection, transport } from './transport';
import { takeKeptWrites } from './writesAcrossPages';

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

/**
 * Runs every registered store for a reading command: rejects when one did not store its texts
 * (a text left undecided, a write refused or lost), so the command never works from a text
 * other than the one the field shows.
 */
async function storeForRead(): Promise<void> {
  const failed = (await runStores(false)).find((outcome): outcome is PromiseRejectedResult => outcome.status === 'rejected');
  if (failed) throw failed.reason;
}

/** Follows a write of stored texts until it answers. */
function trackWrite<R>(write: Promise<R>): Promise<R> {
  underWay.add(write);
  for (const watched of watchers) watched.push(write);
  const settled = () => void underWay.delete(write);
  write.then(settled, settled);
  return write;
}

/** The screens' unstored texts stored; rejects as soon as a write is held for the server, rather than wait for it. */
async function storedUnlessHeld(): Promise<void> {
  const { held, stop } = untilWriteHeld();
  try {
    await Promise.race([storeForRead(), held]);
  } finally {
    stop();
  }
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
    if (!waitOnly) await storedUnlessHeld();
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
 * `send()` ordered against the writes of stored texts, as the command's name asks. Every write is
 * sent: only the store's answer to it now says whether it may replace what is stored (a refusal
 * given to an earlier write says nothing of a store that has moved since).
 */
export function inTextOrder<R>(name: string, args: object, send: () => Promise<R>): Promise<R> {
  if (TEXT_WRITES.has(name)) {
    noteOwnWrite(name, args);
    return answeredWrite(name, args, trackWrite(send()), send);
  }
  if (TEXT_READS.has(name)) return textsStored(WAIT_ONLY.has(name)).then(send);
  return send();
}

/** A write this tab's last page held as it went, and the store's answer to it (or its refusal). */
export interface ResumedWrite extends HeldWrite {
  answer: Promise<unknown>;
  /** Whether this page has written that typed field of the record itself since it took the write over: a later save of it. */
  rewritten: (field: string) => boolean;
}

/**
 * Sends a write kept from this tab's last page (or such a write changed after a question) as a
 * held write is sent again, ordered against the commands that read its texts like any write. A
 * save pressed on this page since stands over it; once stored, the editors of its record hear of it.
 */
export function sendKeptWrite(write: HeldWrite): Promise<unknown> {
  const answer = trackWrite(resumedWrite(write, () => transport.call(write.name, write.args)));
  answer.then(
    () => tellTakenOverStored(write.name, write.args),
    () => undefined,
  );
  return answer;
}

/** Sends the writes this tab's last page held as it went. */
export function resumeKeptWrites(): ResumedWrite[] {
  const writtenSince = writtenFromNow();
  return takeKeptWrites().map((write) => ({
    ...write,
    answer: sendKeptWrite(write),
    rewritten: (field) => writtenSince(write.name, write.args.id, field),
  }));
}
