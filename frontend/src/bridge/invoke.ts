import { accountNews } from './accountNews';
import { once } from './onceCommands';
import { inTextOrder } from './pendingWrites';
import { transport } from './transport';

export type Args = Record<string, unknown>;

/** A value that survives the trip through JSON text unchanged. */
export type JsonValue = string | number | boolean | null | JsonValue[] | { [key: string]: JsonValue };

/**
 * One command call: resolves with the command's JSON result, rejects with a CommandRejection
 * (the command's own failure or a dispatch failure). No retry, no time-out. Arguments left
 * undefined vanish in the JSON text, so the command sees them as absent and applies its default.
 * A command that creates, spends or signs in runs once however often the same call is started
 * at once (see `ONCE_COMMANDS`), from whichever screen or key. A command that works from stored
 * texts starts only once the writes of those texts have answered (see `inTextOrder`). Each answer
 * that may change the account or its balance is told to whoever shows them (see `accountNews`).
 */
export function invokeCommand<R = unknown>(name: string, args: Args = {}): Promise<R> {
  return once(name, args, () => inTextOrder(name, args, () => accountNews(name, args, () => transport.call(name, args) as Promise<R>)));
}
