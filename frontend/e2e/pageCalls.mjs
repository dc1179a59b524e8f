// Commands made from inside a served page the way its bridge makes them (the origin's key in
// the header, the cookie by the browser), each timed in the page.

import { UI_MS } from './waitLimit.mjs';

/**
 * `count` calls of `project_list` from `page`, `parallel` at a time as a browser allows; each
 * resolves as {status, ms, tries, dropped}, status 0 for a call not answered within `boundMs`
 * or whose connection was dropped before an answer (`dropped`). A dropped call is made again,
 * up to `tries` times in all; `ms` is its last try's time.
 */
export function timedCalls(page, { count = 1, parallel = 1, boundMs = UI_MS, tries = 1 } = {}) {
  return page.evaluate(
    async ({ count, parallel, boundMs, tries }) => {
      const once = async () => {
        const start = performance.now();
        const abort = new AbortController();
        const timer = setTimeout(() => abort.abort(), boundMs);
        try {
          const reply = await fetch('/ipc/project_list', {
            method: 'POST',
            headers: { 'Content-Type': 'application/json', 'X-Velmora-Ipc': localStorage.getItem('velmora-key') ?? '' },
            body: '{"includeArchived":false}',
            credentials: 'same-origin',
            signal: abort.signal,
          });
          await reply.text();
          return { status: reply.status, ms: performance.now() - start, dropped: false };
        } catch {
          return { status: 0, ms: performance.now() - start, dropped: !abort.signal.aborted };
        } finally {
          clearTimeout(timer);
        }
      };
      const call = async () => {
        for (let tried = 1; ; tried += 1) {
          const outcome = await once();
          if (!outcome.dropped || tried === tries) return { ...outcome, tries: tried };
        }
      };
      const all = [];
      while (all.length < count) all.push(...(await Promise.all(Array.from({ length: Math.min(parallel, count - all.length) }, call))));
      return all;
    },
    { count, parallel, boundMs, tries },
  );
}

/** One call from each tab in turn, as the director brings it to the front: {status, ms, tries, dropped} of each. */
export async function oneCallEach(tabs, options) {
  const calls = [];
  for (const tab of tabs) {
    await tab.bringToFront();
    calls.push(...(await timedCalls(tab, options)));
  }
  return calls;
}

/** "min / median / max ms" of the calls' times. */
export function callFigures(calls) {
  const ms = calls.map((c) => c.ms).sort((a, b) => a - b);
  const at = (i) => ms[i].toFixed(1);
  return `${at(0)} / ${at(Math.floor(ms.length / 2))} / ${at(ms.length - 1)} ms`;
}
