// Commands made from inside a served page the way its bridge makes them (the origin's key in
// the header, the cookie by the browser), each timed in the page.

/**
 * `count` calls of `project_list` from `page`, `parallel` at a time as a browser allows; each
 * resolves as {status, ms}, status 0 for a call that failed or was not answered within `boundMs`.
 */
export function timedCalls(page, { count = 1, parallel = 1, boundMs = 30_000 } = {}) {
  return page.evaluate(
    async ({ count, parallel, boundMs }) => {
      const call = async () => {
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
          return { status: reply.status, ms: performance.now() - start };
        } catch {
          return { status: 0, ms: performance.now() - start };
        } finally {
          clearTimeout(timer);
        }
      };
      const all = [];
      while (all.length < count) all.push(...(await Promise.all(Array.from({ length: Math.min(parallel, count - all.length) }, call))));
      return all;
    },
    { count, parallel, boundMs },
  );
}

/** "min / median / max ms" of the calls' times. */
export function callFigures(calls) {
  const ms = calls.map((c) => c.ms).sort((a, b) => a - b);
  const at = (i) => ms[i].toFixed(1);
  return `${at(0)} / ${at(Math.floor(ms.length / 2))} / ${at(ms.length - 1)} ms`;
}
