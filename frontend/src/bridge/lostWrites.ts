import { pause } from '../lib/pause';
import { connectionStore } from '../stores/connection';
import { TYPED_TEXT_WRITES } from './textCommands';
import { CALL_CUT_OFF, asRejection, isAnswerLost, transport } from './transport';

/**
 * Writes of typed texts whose answer was lost (the call was cut off, the server went out of
 * reach or met a page it did not know). Such a write is no answer of the store: the same write,
 * over the same bases, is sent again as soon as the server answers, and its caller gets that
 * answer, a refusal for a text moved meanwhile included, as if the first call had been
 * answered. A write the store answered, even with a refusal, is never sent again. One still
 * unanswered when its page goes is sent by the tab's next page (see `writesAcrossPages`).
 *
 * The lost call may have run before its answer was lost. Sent again, it is not refused (a text
 * already as sent has not moved), but it would run twice: an asset would get a second version.
 * So where the record can be read, it is read first, and a record that already holds all that
 * the write sends is its answer.
 */

/** The command reading back the record a write changes, by the write's `id`. */
const READ_BACK: Readonly<Record<string, string>> = {
  asset_update: 'asset_get',
  episode_update: 'episode_get',
  project_update: 'project_get',
};

/** A connection that answers other calls but cuts this write again and again: each further round waits longer. */
const FIRST_BACKOFF_MS = 500;
const MAX_BACKOFF_MS = 30_000;

const isObject = (value: unknown): value is Record<string, unknown> => typeof value === 'object' && value !== null && !Array.isArray(value);

/** A member the store keeps as JSON text (an asset's `extra`, its reference images) read as its value. */
function parsed(value: unknown): unknown {
  if (typeof value !== 'string') return value;
  try {
    return JSON.parse(value) as unknown;
  } catch {
    return value;
  }
}

/** Whether `stored` already is what `sent` writes: every member sent, as stored; nothing and "" alike. */
export function holdsSent(stored: unknown, sent: unknown): boolean {
  if (isObject(sent)) {
    const have = parsed(stored);
    return Object.entries(sent).every(([key, value]) => holdsSent(isObject(have) ? have[key] : undefined, value));
  }
  if (Array.isArray(sent)) return JSON.stringify(parsed(stored)) === JSON.stringify(sent);
  return (stored ?? '') === (sent ?? '');
}

/** Resolves once the page's calls are answered again (at once when they are). */
function serverAnswering(): Promise<void> {
  if (connectionStore.getState().loss === null) return Promise.resolve();
  return new Promise((resolve) => {
    const stop = connectionStore.subscribe(({ loss }) => {
      if (loss !== null) return;
      stop();
      resolve();
    });
  });
}

/** The record as stored, when it already holds what the write sends; undefined when the write must go. */
async function alreadyStored(name: string, args: Record<string, unknown>): Promise<unknown> {
  const reader = READ_BACK[name];
  if (!reader) return undefined;
  let record: unknown;
  try {
    record = await transport.call(reader, { id: args.id });
  } catch (failure) {
    // Lost again: this round is lost. Any other failure is for the write itself to meet.
    if (isAnswerLost(failure)) throw failure;
    return undefined;
  }
  return holdsSent(record, args.patch) ? record : undefined;
}

/** Failures of the writes held now, and who waits to hear of the next one held. */
const held = new Set<unknown>();
const heldListeners = new Set<(failure: unknown) => void>();

function hold(failure: unknown): () => void {
  held.add(failure);
  for (const listener of [...heldListeners]) listener(failure);
  return () => void held.delete(failure);
}

/** A typed-text write with no answer yet of the store: what the page keeps for its tab's next page should it go. */
export interface HeldWrite {
  name: string;
  args: Record<string, unknown>;
}

/** The writes held for the server now, and those taken over from this tab's last page until they are answered. */
const unanswered = new Set<HeldWrite>();

/** The writes the store has not answered yet and that would be lost with the page. */
export const unansweredWrites = (): HeldWrite[] => [...unanswered];

/**
 * Rejects with a held write's loss as soon as one is held (at once when one is): a command that
 * reads the texts does not run on a text whose write is waiting for the server. `stop` ends the wait.
 */
export function untilWriteHeld(): { held: Promise<never>; stop: () => void } {
  let listener: (failure: unknown) => void = () => undefined;
  const rejected = new Promise<never>((_, reject) => {
    listener = reject;
  });
  const [first] = held;
  if (first !== undefined) listener(first);
  else heldListeners.add(listener);
  // Nobody may be left to hear of a rejection once the wait ended.
  rejected.catch(() => undefined);
  return { held: rejected, stop: () => void heldListeners.delete(listener) };
}

/** The record as stored when it already holds what the write sends (the write then is not sent), else the write's answer. */
async function storedOrSent<R>(name: string, args: object, send: () => Promise<R>): Promise<R> {
  const stored = await alreadyStored(name, args as Record<string, unknown>);
  return stored === undefined ? send() : (stored as R);
}

/** `first`'s answer; when it was lost, that of the same write sent again once the server answers (see `answeredWrite`). */
async function answeredOrHeld<R>(write: HeldWrite, first: Promise<R>, send: () => Promise<R>): Promise<R> {
  let lost: unknown;
  try {
    return await first;
  } catch (failure) {
    if (!isAnswerLost(failure)) throw failure;
    lost = failure;
  }
  const release = hold(lost);
  unanswered.add(write);
  try {
    for (let backoff = 0; ;) {
      await serverAnswering();
      if (backoff > 0) await pause(backoff);
      try {
        return await storedOrSent(write.name, write.args, send);
      } catch (failure) {
        if (!isAnswerLost(failure)) throw failure;
        // Cut off alone while the server answers: the way to it may keep cutting this write.
        if (asRejection(failure).code === CALL_CUT_OFF) backoff = Math.min(Math.max(FIRST_BACKOFF_MS, backoff * 2), MAX_BACKOFF_MS);
      }
    }
  } finally {
    unanswered.delete(write);
    release();
  }
}

/**
 * `first`, the first call of a write, answered; when its answer was lost and it is a typed-text
 * write, the answer of the same write sent again once the server answers.
 */
export function answeredWrite<R>(name: string, args: object, first: Promise<R>, send: () => Promise<R>): Promise<R> {
  if (!(name in TYPED_TEXT_WRITES)) return first;
  return answeredOrHeld({ name, args: args as Record<string, unknown> }, first, send);
}

/**
 * A write this tab's last page held as it went: sent as that page would have sent it, over the
 * same bases, unless the record already holds what it sends (that page's call may have run), and
 * held again while the server does not answer. Kept for the next page until it is answered.
 */
export function resumedWrite<R>(write: HeldWrite, send: () => Promise<R>): Promise<R> {
  unanswered.add(write);
  const answered = answeredOrHeld(write, storedOrSent(write.name, write.args, send), send);
  const settled = () => void unanswered.delete(write);
  answered.then(settled, settled);
  return answered;
}
