// A hostile program's flood (flooder.mjs, a process of its own) of the served program that
// `page` is signed in to.
import { fileURLToPath } from 'node:url';
import { startAndWaitFor, stop } from './processes.mjs';

const FLOODER = fileURLToPath(new URL('./flooder.mjs', import.meta.url));
// Long enough for the flood to churn past the server's fair chances and read time-outs.
const FLOOD_SETTLES_MS = 3500;

/** The floods a page must get through: sockets holding partial request lines, or only the session cookie. */
export const FLOODS = [
  { what: '64 sockets holding partial request lines', mode: 'partial', count: 64 },
  { what: '600 sockets holding only the session cookie', mode: 'cookie', count: 600 },
];

/**
 * Starts `count` sockets of `mode` ("partial" or "cookie", with the page's session cookie) on
 * the page's server; resolves once all of them hold and the flood has settled, with the process
 * and its `stop()`.
 */
export async function startFlood(page, origin, { mode, count }) {
  const [session] = (await page.context().cookies(origin)).filter((c) => c.name.startsWith('velmora_session'));
  const { child } = await startAndWaitFor(
    process.execPath,
    [FLOODER, new URL(origin).port, mode, String(count), `${session.name}=${session.value}`],
    {},
    /holding \d+/,
    'the flooder',
  );
  await new Promise((resolve) => setTimeout(resolve, FLOOD_SETTLES_MS));
  return { child, stop: () => stop(child) };
}
