// The served page's event stream (`GET /events`). A browser keeps at most six connections to
// one host and port, and a stream holds one of them for as long as it is open: with a stream
// per tab, six tabs would leave no connection for any call of any tab. So one tab of the origin,
// the holder of a Web Lock, keeps the stream and relays its events and its state to the other
// tabs over a BroadcastChannel; when that tab goes, the lock passes to a waiting tab, which
// opens the stream in its turn. Where either API is missing each tab keeps a stream of its own.

/** What the stream reports to the tab. */
export interface StreamSignals {
  /** The stream's address, with the key the origin holds now. */
  url(): string;
  /** The stream answers. */
  opened(): void;
  /** The stream broke; the browser retries it meanwhile. */
  lost(): void;
  /** The server refused the stream: it is closed for good, and the tab finds out why. */
  refused(): void;
  /** One event, its data as sent ('' for none). */
  event(name: string, data: string): void;
}

export interface EventStream {
  /** Opens the stream, or joins the origin's, once. */
  watch(): void;
  /** Delivers `event` to this tab from now on (and watches). */
  forward(event: string): void;
  /** The origin's key changed: an open stream opens again with it. */
  reopen(): void;
}

type StreamState = 'opened' | 'lost' | 'refused';

type Relayed =
  | { kind: 'event'; name: string; data: string }
  | { kind: 'state'; state: StreamState }
  | { kind: 'want'; events: string[] }
  | { kind: 'ask' };

const SHARED_NAME = 'velmora-event-stream';

function tell(signals: StreamSignals, state: StreamState): void {
  if (state === 'opened') signals.opened();
  else if (state === 'lost') signals.lost();
  else signals.refused();
}

/** One EventSource of this tab: it delivers the named events and reports its state. */
function ownSource(url: () => string, deliver: (name: string, data: string) => void, report: (state: StreamState) => void) {
  const names = new Set<string>();
  let source: EventSource | null = null;

  const listenTo = (target: EventSource, name: string) =>
    target.addEventListener(name, (message) => deliver(name, (message as MessageEvent<string>).data ?? ''));

  return {
    get opened() {
      return source !== null;
    },
    open(): void {
      source?.close();
      const opened = new EventSource(url());
      opened.onopen = () => report('opened');
      opened.onerror = () => report(opened.readyState === EventSource.CLOSED ? 'refused' : 'lost');
      for (const name of names) listenTo(opened, name);
      source = opened;
    },
    add(name: string): void {
      if (names.has(name)) return;
      names.add(name);
      if (source) listenTo(source, name);
    },
  };
}

/** A stream of this tab's own. */
function ownStream(signals: StreamSignals): EventStream {
  const source = ownSource(signals.url, signals.event, (state) => tell(signals, state));
  const watch = () => {
    if (!source.opened) source.open();
  };
  return {
    watch,
    forward(event) {
      source.add(event);
      watch();
    },
    reopen() {
      if (source.opened) source.open();
    },
  };
}

/** The origin's one stream, kept by whichever tab holds the lock. */
function sharedStream(signals: StreamSignals, locks: LockManager): EventStream {
  const wanted = new Set<string>();
  let channel: BroadcastChannel | null = null;
  let held: ReturnType<typeof ownSource> | null = null;
  const relay = (message: Relayed) => channel?.postMessage(message);

  function lead(): void {
    held = ownSource(
      signals.url,
      (name, data) => {
        signals.event(name, data);
        relay({ kind: 'event', name, data });
      },
      (state) => {
        tell(signals, state);
        relay({ kind: 'state', state });
      },
    );
    for (const name of wanted) held.add(name);
    relay({ kind: 'ask' }); // the other tabs name what they listen to
    held.open();
  }

  function hear({ data: message }: MessageEvent<Relayed>): void {
    if (message.kind === 'event') signals.event(message.name, message.data);
    else if (message.kind === 'state') tell(signals, message.state);
    else if (message.kind === 'want') for (const name of message.events) held?.add(name);
    else relay({ kind: 'want', events: [...wanted] });
  }

  function watch(): void {
    if (channel) return;
    channel = new BroadcastChannel(SHARED_NAME);
    channel.onmessage = hear;
    relay({ kind: 'want', events: [...wanted] });
    // Held until the tab goes: the browser then hands the lock to the next tab waiting for it.
    void locks.request(SHARED_NAME, () => {
      lead();
      return new Promise<never>(() => undefined);
    });
  }

  return {
    watch,
    forward(event) {
      if (wanted.has(event)) return;
      wanted.add(event);
      held?.add(event);
      if (channel) relay({ kind: 'want', events: [event] });
      else watch();
    },
    reopen() {
      if (held) held.open();
    },
  };
}

/**
 * The stream is chosen at its first use, not at load: a document without a browser's networking
 * has no EventSource until one is given to it. Until then there is no stream, and the events
 * asked for meanwhile are followed once there is.
 */
export function createEventStream(signals: StreamSignals): EventStream {
  const asked = new Set<string>();
  let chosen: EventStream | null = null;
  const stream = (): EventStream | null => {
    if (chosen || typeof EventSource === 'undefined') return chosen;
    const locks = typeof navigator === 'undefined' ? undefined : navigator.locks;
    chosen = locks && typeof BroadcastChannel !== 'undefined' ? sharedStream(signals, locks) : ownStream(signals);
    for (const event of asked) chosen.forward(event);
    return chosen;
  };
  return {
    watch: () => stream()?.watch(),
    forward(event) {
      asked.add(event);
      stream()?.forward(event);
    },
    reopen: () => chosen?.reopen(),
  };
}
