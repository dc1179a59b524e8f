import { createServer, type IncomingMessage, type ServerResponse } from 'node:http';
import type { AddressInfo } from 'node:net';

export interface Received {
  method: string;
  path: string;
  header: string | undefined;
  body: unknown;
}

export type Answer = { status: number; type: string; body: string };

/**
 * A loopback HTTP server that records each request and answers from a per-path table, and a
 * jsdom page moved onto its origin, so the bridge's real fetch code runs end to end.
 */
export async function startLoopback(answer: (path: string, body: unknown) => Answer) {
  const received: Received[] = [];
  const server = createServer((req: IncomingMessage, res: ServerResponse) => {
    let raw = '';
    req.on('data', (chunk) => (raw += chunk));
    req.on('end', () => {
      const body = raw === '' ? undefined : JSON.parse(raw);
      const path = req.url ?? '';
      received.push({ method: req.method ?? '', path, header: req.headers['x-velmora-ipc'] as string | undefined, body });
      const reply = answer(path, body);
      if (reply === hangUp) {
        res.socket?.destroy();
        return;
      }
      res.writeHead(reply.status, { 'Content-Type': reply.type });
      res.end(reply.body);
    });
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address() as AddressInfo;
  (globalThis as unknown as { jsdom: { reconfigure(o: { url: string }): void } }).jsdom.reconfigure({ url: `http://127.0.0.1:${port}/` });
  return {
    received,
    close: () => new Promise<void>((resolve) => server.close(() => resolve())),
  };
}

export const json = (value: unknown, status = 200): Answer => ({ status, type: 'application/json', body: JSON.stringify(value) });
export const text = (value: string, status = 400): Answer => ({ status, type: 'text/plain', body: value });
/** No answer at all: the connection is dropped, as when the program is not running. */
export const hangUp: Answer = { status: 0, type: '', body: '' };
