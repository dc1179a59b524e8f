import { PAID_COMMANDS } from './spending';
import { asRejection } from './transport';

/**
 * Answers after which the account the page shows may be out of date. The native side ends a
 * sign-in without being asked (a refused renewal, another service's address set by a script or an
 * agent) and has no event for it: the page hears of it from the answers it gets.
 */

/** A command refused for want of a sign-in: the one the page shows has ended since it was read. */
const SIGNED_OUT: ReadonlySet<string> = new Set(['E_NOT_LOGGED_IN', 'E_AUTH_EXPIRED']);

/** The setting that names the service: a sign-in holds for its own service only. */
const SERVICE_ADDRESS = 'server_base_url';

const listeners = new Set<() => void>();

/** Calls `listener` whenever an answer may have changed the account or its balance; returns the unsubscription. */
export function onAccountNews(listener: () => void): () => void {
  listeners.add(listener);
  return () => void listeners.delete(listener);
}

const tell = () => listeners.forEach((listener) => listener());

/**
 * `send()`, the listeners told once it has answered when the answer may change the account:
 * a paid command, whether it succeeded or failed (a failure after the service's answer, a reply
 * that could not be read, was charged too); the service's address set; any command refused as
 * signed out or expired.
 */
export function accountNews<R>(name: string, args: object, send: () => Promise<R>): Promise<R> {
  const answer = send();
  const news = PAID_COMMANDS.has(name) || (name === 'settings_set' && (args as { key?: unknown }).key === SERVICE_ADDRESS);
  answer.then(
    () => void (news && tell()),
    (failure: unknown) => void ((news || SIGNED_OUT.has(asRejection(failure).code ?? '')) && tell()),
  );
  return answer;
}
