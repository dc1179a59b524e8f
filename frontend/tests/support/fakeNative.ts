import { act } from '@testing-library/react';
import { CommandRejection } from '../../src/bridge/transport';

// The native side as the page sees it under `velmora serve`: command posts answered from a
// per-test table, and the server-sent event stream, driven by the test. The page's own bridge
// (transport, wrappers, shell facilities) runs unchanged on top.

/** A command's own failure: answered as {code, detail}, read back by the transport as this rejection. */
export class CommandFailure extends CommandRejection {
  declare readonly code: string;
  constructor(code: string, detail = '') {
    super(code, detail);
  }
}

/** A dispatch failure, or a refusal of the server (401 for a session it does not know): the plain text. */
export class DispatchFailure {
  constructor(
    readonly text: string,
    readonly status = 400,
  ) {}
}

export const fail = (code: string, detail = '') => new CommandFailure(code, detail);

/** A call cut off before its answer, as when the page reloads or the server goes away. */
class CutOff {}
export const cutOff = () => new CutOff();

/** What `velmora serve` answers every call of a page whose session it does not know (it was restarted). */
export const sessionUnknown = () => new DispatchFailure('unknown session', 401);

/** A result, a failure, or a function of the call's arguments giving (a promise of) either. */
export type Answer = unknown;
export type Answers = Record<string, Answer>;

export interface Call {
  command: string;
  args: Record<string, unknown>;
}

/** What the shell facilities answer unless a test says otherwise. */
const shellDefaults: Answers = {
  '__shell/app_version': '1.0.5',
  '__shell/update_check': null,
};

function reply(value: unknown): Response {
  if (value instanceof CommandFailure) {
    return new Response(JSON.stringify({ code: value.code, detail: value.detail }), { status: 422 });
  }
  if (value instanceof DispatchFailure) return new Response(value.text, { status: value.status });
  return new Response(value === undefined ? '' : JSON.stringify(value), { status: 200 });
}

type Listener = (message: { data: string }) => void;
const streamListeners = new Map<string, Set<Listener>>();

/** The page's event stream; the transport opens one for the life of its module. */
class FakeEventSource {
  constructor(readonly url: string | URL) {}
  addEventListener(event: string, listener: Listener): void {
    if (!streamListeners.has(event)) streamListeners.set(event, new Set());
    streamListeners.get(event)!.add(listener);
  }
  close(): void {}
}

export function installFakeNative(answers: Answers) {
  const calls: Call[] = [];
  const table = { ...shellDefaults, ...answers };
  globalThis.EventSource = FakeEventSource as unknown as typeof EventSource;
  globalThis.fetch = async (input: RequestInfo | URL, init?: RequestInit) => {
    const path = decodeURIComponent(new URL(String(input)).pathname);
    if (!path.startsWith('/ipc/')) return new Response('not found', { status: 404 });
    const command = path.slice('/ipc/'.length);
    const args = JSON.parse(String(init?.body ?? '{}')) as Record<string, unknown>;
    calls.push({ command, args });
    if (!(command in table)) return reply(new DispatchFailure(`Command ${command} not found`));
    const answer = table[command];
    let value: unknown;
    try {
      value = await (typeof answer === 'function' ? answer(args) : answer);
    } catch (thrown) {
      value = thrown;
    }
    if (value instanceof CutOff) throw new TypeError('Failed to fetch');
    return reply(value);
  };
  return {
    calls,
    /** The arguments of every call of the command, in order. */
    argsOf: (command: string) => calls.filter((c) => c.command === command).map((c) => c.args),
    /** Replaces the answer of a command from now on. */
    answer: (command: string, value: Answer) => {
      table[command] = value;
    },
    /** Sends an event as the native side does, to every subscription of the page. */
    emit: (event: string, payload: unknown) =>
      act(() => {
        for (const listener of streamListeners.get(event) ?? []) listener({ data: JSON.stringify(payload) });
      }),
  };
}
