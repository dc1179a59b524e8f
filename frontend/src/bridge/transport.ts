// The two roads to the native side: the desktop window's custom schemes and `velmora serve`'s
// loopback HTTP. Both answer a call the same way: 200 with the JSON result, 422 with the
// command's {"code","detail"} failure, anything else with a plain-text dispatch failure.
// Both reject a failed call with a CommandRejection, the only failure shape screens read.

import { connectionAnswered, connectionLost, type ConnectionLoss } from '../stores/connection';
import { forgetKey, keyTaken, onKeyChange, pageKey, takeHandedKey } from './pageKey';
import { outliving } from './keepalive';
import { createEventStream } from './eventStream';
import { probeWhileUnreachable } from './serverProbe';

export type EventHandler = (payload: unknown) => void;

/** The code of a call refused because the server does not know this page's session (it was restarted). */
export const SESSION_ENDED = 'E_SESSION_ENDED';
/** The code of a call refused for the browser's session by the very start that handed out this page's key. */
export const SESSION_REFUSED = 'E_SESSION_REFUSED';
/** The code of a call refused because this origin holds no key the server takes. */
export const NO_PAGE_KEY = 'E_NO_PAGE_KEY';
/** The code of a call that nothing answered: `velmora serve` is not running. */
export const SERVER_UNREACHABLE = 'E_SERVER_UNREACHABLE';
/** The code of a call that got no answer while the server answers others: the way to it cut this one off. */
export const CALL_CUT_OFF = 'E_CALL_CUT_OFF';

const LOSSES: readonly string[] = [SESSION_ENDED, SESSION_REFUSED, NO_PAGE_KEY, SERVER_UNREACHABLE] satisfies ConnectionLoss[];

/**
 * A failure that the page's connection notice tells (once, over every screen): the screen that
 * made the call keeps what it shows and says nothing more, and its route never turns into an
 * error state for it.
 */
export const isConnectionLoss = (failure: unknown): boolean => LOSSES.includes(asRejection(failure).code ?? '');

/** A call whose answer never came, whether or not the server answers others: what it did is unknown. */
export const isAnswerLost = (failure: unknown): boolean => isConnectionLoss(failure) || asRejection(failure).code === CALL_CUT_OFF;

/**
 * Why a call failed. A command's own failure has its code (one of the native side's fixed
 * codes, or a connection loss of the served page) and its detail; where failures of one code must be told apart, a
 * named predicate beside the command's wrapper reads the detail. A dispatch failure (the channel,
 * an unknown command, refused arguments) has no code and its plain text as the detail.
 */
export class CommandRejection {
  constructor(
    readonly code: string | undefined,
    readonly detail: string,
  ) {}
}

const text = (value: unknown): string | undefined => (typeof value === 'string' ? value : undefined);

/** The rejection that a caught value stands for; anything else thrown becomes a dispatch failure of its text. */
export function asRejection(value: unknown): CommandRejection {
  if (value instanceof CommandRejection) return value;
  if (value instanceof Error) return new CommandRejection(undefined, value.message);
  return new CommandRejection(undefined, value == null ? '' : String(value));
}

/** A 422 body: the command's {"code","detail"} object; any other text is a dispatch failure. */
function commandFailure(body: string): CommandRejection {
  let failure: unknown;
  try {
    failure = JSON.parse(body);
  } catch {
    return new CommandRejection(undefined, body);
  }
  if (failure === null || typeof failure !== 'object') return new CommandRejection(undefined, body);
  const { code, detail } = failure as Record<string, unknown>;
  const known = text(code);
  return known ? new CommandRejection(known, text(detail) ?? '') : new CommandRejection(undefined, body);
}

export interface Transport {
  readonly desktop: boolean;
  /** `path` is a command name or "__shell/<facility>". */
  call(path: string, args: object): Promise<unknown>;
  listen(event: string, handler: EventHandler): Promise<() => void>;
  localFileUrl(absolutePath: string): string;
}

async function readReply(response: Response): Promise<unknown> {
  const body = await response.text();
  if (response.status === 200) return body === '' ? null : JSON.parse(body);
  throw response.status === 422 ? commandFailure(body) : new CommandRejection(undefined, body);
}

async function post(url: string, init: RequestInit): Promise<unknown> {
  let response: Response;
  try {
    response = await fetch(url, { method: 'POST', ...init });
  } catch (err) {
    // The channel itself failed: there is no command answer, so a dispatch failure.
    throw asRejection(err);
  }
  return readReply(response);
}

/** Routes events to their handlers; one registry per transport. */
class EventRegistry {
  private readonly handlers = new Map<string, Set<EventHandler>>();

  add(event: string, handler: EventHandler): () => void {
    let set = this.handlers.get(event);
    if (!set) {
      set = new Set();
      this.handlers.set(event, set);
    }
    set.add(handler);
    return () => {
      set.delete(handler);
    };
  }

  dispatch(event: string, payload: unknown): void {
    for (const handler of [...(this.handlers.get(event) ?? [])]) handler(payload);
  }
}

declare global {
  interface Window {
    __VELMORA_EVENT__?: (name: string, payload: unknown) => void;
  }
}

function createDesktopTransport(): Transport {
  const events = new EventRegistry();
  // The native side delivers every event by calling this function on the page's thread.
  window.__VELMORA_EVENT__ = (name, payload) => events.dispatch(name, payload);
  return {
    desktop: true,
    // No custom header and a text body: a simple cross-scheme request needs no preflight.
    call: (path, args) => post(`ipc://localhost/${path}`, { body: JSON.stringify(args) }),
    listen: async (event, handler) => events.add(event, handler),
    // The http form of the asset protocol: WebKitGTK gives <video> and <audio> sources only to
    // http(s) loaders, never to a custom scheme, and images load through it alike.
    localFileUrl: (absolutePath) => `http://asset.localhost/${encodeURIComponent(absolutePath)}`,
  };
}

function createServeTransport(): Transport {
  // The built page's start script has taken it already; a page served without it has not.
  takeHandedKey();
  const events = new EventRegistry();

  function lost(loss: ConnectionLoss, detail: string): CommandRejection {
    connectionLost(loss);
    return new CommandRejection(loss, detail);
  }

  // Resolved against the page's own origin at call time: the cookie and Host check need it.
  const post = (path: string, key: string, body: string, keepalive = false) =>
    fetch(new URL(`/ipc/${path}`, location.href).href, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', 'X-Velmora-Ipc': key },
      body,
      credentials: 'same-origin',
      keepalive,
    });

  /**
   * A call that got no answer: the server is unreachable only if it answers nothing, so a light
   * call of its own asks it before the notice says so.
   */
  async function unanswered(detail: string): Promise<CommandRejection> {
    let check: Response;
    try {
      check = await post('__shell/app_version', pageKey(), '{}');
    } catch {
      return lost(SERVER_UNREACHABLE, detail);
    }
    // A refusal (a restarted server) is told by the next call that meets it.
    if (check.ok) connectionAnswered();
    return new CommandRejection(CALL_CUT_OFF, detail);
  }

  async function call(path: string, args: object): Promise<unknown> {
    stream.watch();
    const key = pageKey();
    const body = JSON.stringify(args);
    const { keepalive, release } = outliving(path, body);
    let response: Response;
    try {
      response = await post(path, key, body, keepalive);
    } catch (err) {
      throw await unanswered(asRejection(err).detail);
    } finally {
      release();
    }
    if (response.status === 401) {
      // The cookie is checked first: a key is refused only with a session the server knows. A
      // session refused with this start's key is no restart: the server is the one that keyed us.
      const refusal = await response.text();
      if (refusal === 'session refused') throw lost(SESSION_REFUSED, refusal);
      if (refusal !== 'missing page key') throw lost(SESSION_ENDED, refusal);
      // A refused key handed to this tab came from some page's making: the call, which did not
      // run, goes again with the origin's key, and the stream follows it.
      if (forgetKey(key)) {
        stream.reopen();
        return call(path, args);
      }
      throw lost(NO_PAGE_KEY, refusal);
    }
    // Only a command that ran shows its key was taken.
    if (response.ok || response.status === 422) keyTaken(key);
    connectionAnswered();
    return readReply(response);
  }

  // The stream is open from the page's first call, listened to or not: a server that goes away
  // is noticed while the director is still typing, not at the next save. It follows the origin's
  // key: one handed to another tab after a restart reconnects it.
  const stream = createEventStream({
    url: () => new URL(`/events?key=${pageKey()}`, location.href).href,
    opened: connectionAnswered,
    lost: () => connectionLost(SERVER_UNREACHABLE),
    // A refused stream tells nothing of why: a call does.
    refused: () => void call('__shell/app_version', {}).catch(() => undefined),
    event: (name, data) => events.dispatch(name, data === '' ? null : JSON.parse(data)),
  });
  onKeyChange(() => stream.reopen());
  probeWhileUnreachable(() => call('__shell/app_version', {}));

  return {
    desktop: false,
    call,
    listen: async (event, handler) => {
      const remove = events.add(event, handler);
      stream.forward(event);
      return remove;
    },
    localFileUrl: (absolutePath) => new URL(`/asset/${encodeURIComponent(absolutePath)}`, location.href).href,
  };
}

export const transport: Transport =
  typeof location !== 'undefined' && location.protocol === 'velmora:' ? createDesktopTransport() : createServeTransport();

/** A served page whose origin holds no key: every call it made would be refused. */
export const holdsNoKey = (): boolean => !transport.desktop && pageKey() === '';
