import { typedFieldsSent } from './textCommands';

/**
 * The typed fields this page's own writes have sent, and in what order. A save the page took
 * over from its tab's last page (see `writesAcrossPages`) is older than any save pressed here:
 * where the director has saved one of its fields anew on this page, that later save stands.
 */

/** Writes sent so far, and the number of the last one to send each field of each record. */
let sent = 0;
const lastSent = new Map<string, number>();

const fieldKey = (command: string, id: unknown, field: string) => JSON.stringify([command, id, field]);

/** Notes a write of typed texts as it is sent. */
export function noteOwnWrite(command: string, args: object): void {
  const { id, patch } = args as { id?: unknown; patch?: unknown };
  const fields = typedFieldsSent(command, patch);
  if (fields.length === 0) return;
  sent += 1;
  for (const field of fields) lastSent.set(fieldKey(command, id, field), sent);
}

/** From now on: asked at any later time, tells whether this page has since sent a write of a field of a record. */
export function writtenFromNow(): (command: string, id: unknown, field: string) => boolean {
  const from = sent;
  return (command, id, field) => (lastSent.get(fieldKey(command, id, field)) ?? 0) > from;
}

/** A save taken over from this tab's last page, as the store took it. */
export interface TakenOverStored {
  /** The texts it stored, by field. */
  patch: Record<string, unknown>;
  /** The stored texts it was typed over, by field. */
  basedOn: Record<string, unknown>;
}

const takenOverListeners = new Set<{ command: string; id: unknown; listener: (write: TakenOverStored) => void }>();

/**
 * Calls `listener` whenever a save taken over from this tab's last page has been stored for the
 * record `id` by `command`. It was the director's own press: typing on this page that began from
 * the text it went over now stands on the text it stored. Returns the unsubscription.
 */
export function onTakenOverStored(command: string, id: unknown, listener: (write: TakenOverStored) => void): () => void {
  const entry = { command, id, listener };
  takenOverListeners.add(entry);
  return () => void takenOverListeners.delete(entry);
}

/** Tells those who follow the record that a save taken over from the tab's last page was stored. */
export function tellTakenOverStored(command: string, args: Record<string, unknown>): void {
  const { id, patch, basedOn } = args as { id?: unknown; patch?: Record<string, unknown>; basedOn?: Record<string, unknown> };
  for (const entry of takenOverListeners)
    if (entry.command === command && entry.id === id) entry.listener({ patch: patch ?? {}, basedOn: basedOn ?? {} });
}
