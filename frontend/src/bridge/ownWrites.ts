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
