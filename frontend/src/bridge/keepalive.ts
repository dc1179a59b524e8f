import { TEXT_WRITES } from './textCommands';

/**
 * The browser lets a request marked keepalive finish after its page has gone (a closed tab, a
 * reload, a followed address), but only while the bodies of all such requests in flight stay
 * within 64 KiB together. Writes of texts go that way while they fit, so a save begun as the
 * page goes still lands; a longer text goes as a plain request and is kept by the page for its
 * next load should that request be cut off.
 */
const KEEPALIVE_BYTES = 64 * 1024;

let inFlight = 0;

const bytesOf = (body: string) => new TextEncoder().encode(body).length;

export function outliving(path: string, body: string): { keepalive: boolean; release: () => void } {
  // A UTF-8 code unit takes at most three bytes: most bodies need no count.
  const room = KEEPALIVE_BYTES - inFlight;
  const size = !TEXT_WRITES.has(path) || body.length > room ? Infinity : body.length * 3 <= room ? body.length * 3 : bytesOf(body);
  if (size > room) return { keepalive: false, release: () => undefined };
  inFlight += size;
  return { keepalive: true, release: () => void (inFlight -= size) };
}
