// WebKitGTK's own remote inspector, as a client: the page's script and console from outside
// the window. A WebKit process started with WEBKIT_INSPECTOR_HTTP_SERVER=<host:port> lists
// its inspectable pages at "http://<host:port>/" and speaks the WebKit inspector protocol on
// "ws://<host:port>/socket/<connection>/<target>/WebPage". Commands for the page itself go
// wrapped in Target.sendMessageToTarget; its answers and events come back wrapped in
// Target.dispatchMessageFromTarget. Needs Node's WebSocket (node --experimental-websocket
// before Node 22).

const COMMAND_MS = 30_000;

/** The inspectable pages listed at the server: [{name, url, socket}]. */
export async function listTargets(address) {
  const html = await (await fetch(`http://${address}/`)).text();
  const rows = html.split('<tbody>').slice(1);
  return rows.map((row) => ({
    name: row.match(/class="targetname">([^<]*)</)?.[1] ?? '',
    url: row.match(/class="targeturl">([^<]*)</)?.[1] ?? '',
    socket: row.match(/\/socket\/\d+\/\d+\/\w+/)?.[0] ?? '',
  }));
}

/** A page's inspector session. `console` collects every console message of the page. */
export class PageInspector {
  /** Connects to the first listed page whose URL starts with `urlPrefix`. */
  static async connect(address, urlPrefix, { timeout = 60_000 } = {}) {
    const end = Date.now() + timeout;
    for (;;) {
      const target = await listTargets(address).then(
        (targets) => targets.find((t) => t.url.startsWith(urlPrefix) && t.socket),
        () => undefined,
      );
      if (target) {
        const inspector = new PageInspector(new WebSocket(`ws://${address}${target.socket}`));
        await inspector.ready;
        return inspector;
      }
      if (Date.now() > end) throw new Error(`no inspectable page at ${urlPrefix} on ${address}`);
      await new Promise((r) => setTimeout(r, 250));
    }
  }

  constructor(socket) {
    this.socket = socket;
    this.console = [];
    this.nextId = 1;
    this.pending = new Map();
    this.pageTarget = null;
    let targetSeen;
    const pageKnown = new Promise((resolve) => (targetSeen = resolve));
    socket.addEventListener('message', (event) => this.receive(JSON.parse(event.data), targetSeen));
    socket.addEventListener('close', () => void this.closed());
    const opened = new Promise((resolve, reject) => {
      socket.addEventListener('open', resolve, { once: true });
      socket.addEventListener('error', () => reject(new Error('cannot open the inspector socket')), { once: true });
    });
    const late = new Promise((_, reject) => setTimeout(() => reject(new Error('the inspector named no page target')), COMMAND_MS).unref());
    this.ready = Promise.race([Promise.all([opened, pageKnown]), late]).then(() => this.enable());
  }

  receive(message, targetSeen) {
    if (message.method === 'Target.targetCreated' && message.params.targetInfo.type === 'page') {
      if (!message.params.targetInfo.isProvisional) this.usePage(message.params.targetInfo.targetId, targetSeen);
      return;
    }
    // A navigation that changed process: the new page takes over and is set up again.
    if (message.method === 'Target.didCommitProvisionalTarget') {
      this.usePage(message.params.newTargetId, targetSeen);
      if (this.enabled) void this.enable();
      return;
    }
    if (message.method === 'Target.dispatchMessageFromTarget') {
      const inner = JSON.parse(message.params.message);
      if (inner.id !== undefined) this.settle(inner);
      else if (inner.method === 'Console.messageAdded') this.console.push({ ...inner.params.message, at: Date.now() });
      return;
    }
    // An answer to the wrapping command itself: only its failure matters.
    if (message.id !== undefined && message.error) this.settle(message);
  }

  usePage(targetId, targetSeen) {
    this.pageTarget = targetId;
    targetSeen();
  }

  settle(answer) {
    const waiting = this.pending.get(answer.id);
    if (!waiting) return;
    this.pending.delete(answer.id);
    clearTimeout(waiting.timer);
    if (answer.error) waiting.reject(new Error(`${waiting.method}: ${answer.error.message}`));
    else waiting.resolve(answer.result);
  }

  /**
   * The connection went (the window's process ended, or its page): every command waiting and
   * every later one fails, with `explainClose()`'s account of the process when it was given one.
   */
  async closed() {
    const account = this.explainClose ? `: ${await this.explainClose()}` : '';
    this.closedError = new Error(`the inspector connection closed${account}`);
    this.failAll(this.closedError);
  }

  failAll(error) {
    for (const waiting of this.pending.values()) {
      clearTimeout(waiting.timer);
      waiting.reject(error);
    }
    this.pending.clear();
  }

  async enable() {
    this.enabled = true;
    await this.send('Console.enable');
    await this.send('Runtime.enable');
  }

  /** One command of the page's protocol; resolves with its result. */
  send(method, params = {}) {
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      if (this.closedError) {
        reject(this.closedError);
        return;
      }
      const timer = setTimeout(() => {
        this.pending.delete(id);
        reject(new Error(`${method} got no answer within ${COMMAND_MS} ms`));
      }, COMMAND_MS);
      this.pending.set(id, { method, resolve, reject, timer });
      // The wrapper shares the id: a refused wrapper settles the same waiting command.
      const message = JSON.stringify({ id, method, params });
      this.socket.send(JSON.stringify({ id, method: 'Target.sendMessageToTarget', params: { targetId: this.pageTarget, message } }));
    });
  }

  /**
   * Runs `fn(arg)` in the page (an async function's text is fine) and resolves with its JSON
   * value; a throw in the page rejects with the page's error text.
   */
  async evaluate(fn, arg = null) {
    const expression = `(async () => JSON.stringify(await (${fn})(${JSON.stringify(arg)})))()`;
    let evaluated;
    let settled;
    try {
      // The evaluation gives the promise; awaiting it gives the function's JSON text.
      evaluated = await this.send('Runtime.evaluate', { expression });
      if (!evaluated.wasThrown) settled = await this.send('Runtime.awaitPromise', { promiseObjectId: evaluated.result.objectId, returnByValue: true });
    } catch (failure) {
      // Made here, the error's stack names the step that waited on the page.
      throw new Error(failure.message, { cause: failure });
    }
    const thrown = evaluated.wasThrown ? evaluated : settled.wasThrown ? settled : undefined;
    if (thrown) {
      const error = new Error(`in the page: ${thrown.result.description ?? JSON.stringify(thrown.result.value)}`);
      error.inPage = true;
      throw error;
    }
    const value = settled.result.value;
    return value === undefined ? undefined : JSON.parse(value);
  }

  /**
   * Resolves once `fn(arg)` is truthy in the page; rejects after `timeout` ms. A page being
   * replaced (a load, a reload) may drop an evaluation under way: it is asked again, while a
   * throw in the page or a closed connection fails at once.
   */
  async waitFor(fn, arg = null, { timeout = 15_000, what = String(fn) } = {}) {
    const end = Date.now() + timeout;
    for (;;) {
      let value;
      try {
        value = await this.evaluate(fn, arg);
      } catch (failure) {
        if (this.closedError || failure.inPage || Date.now() > end) throw failure;
      }
      if (value) return value;
      if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
      await new Promise((r) => setTimeout(r, 100));
    }
  }

  /** The page's uncaught exceptions and unhandled rejections since `since` (ms). */
  uncaughtErrors(since = 0) {
    return this.console.filter((m) => m.at >= since && m.source === 'javascript' && m.level === 'error');
  }

  /** The visible part of the page as PNG bytes. */
  async snapshot() {
    const size = await this.evaluate(() => ({ width: innerWidth, height: innerHeight }));
    const { dataURL } = await this.send('Page.snapshotRect', { x: 0, y: 0, ...size, coordinateSystem: 'Viewport' });
    return Buffer.from(dataURL.slice(dataURL.indexOf(',') + 1), 'base64');
  }

  close() {
    this.socket.close();
  }
}
