// Small helpers the page benchmarks share: order statistics and timed navigations.
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

export const median = (values) => percentile(values, 50);

export function percentile(values, p) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor((sorted.length * p) / 100))];
}

export const summary = (values) => ({ first: values[0], median: median(values), max: Math.max(...values) });

/**
 * Benchmarks run at full size by hand. The test suite also runs each one once with
 * VELMORA_BENCH_SMOKE=1, only to see that it still completes and prints its figures: then every
 * size and count shrinks to the least that still takes every step.
 */
export const smokeRun = !['', '0', undefined].includes(process.env.VELMORA_BENCH_SMOKE);

/** Says on standard error which step a benchmark has reached: a run that stops shows where. */
export const reached = (step) => process.stderr.write(`${new Date().toISOString()} ${step}\n`);

/** `full` when measuring, `smoke` when smoke-running. */
export const sized = (full, smoke) => (smokeRun ? smoke : full);

/** `--runs N` from the command line, else `fallback` (one when smoke-running). */
export function runsArg(fallback = 10) {
  const at = process.argv.indexOf('--runs');
  return at > 0 ? Number(process.argv[at + 1]) : sized(fallback, 1);
}

/**
 * Times `runs` navigations to a route: each a first visit right after a reload (nothing cached
 * but the browser's copy of the chunks), then a visit again a moment later (cached data shown
 * while it is read anew). `leave({reload})` goes to the route the navigations start from;
 * `arrive()` navigates and resolves with its time. (Each route's own JavaScript is measured by
 * route-budget.mjs.)
 */
export async function timeVisits({ runs, leave, arrive }) {
  const first = [];
  const again = [];
  for (let i = 0; i < runs; i++) {
    await leave({ reload: true });
    first.push(await arrive());
    await leave({ reload: false });
    again.push(await arrive());
  }
  return { firstVisitMs: summary(first), againMs: summary(again) };
}

export function reportVisits(what, visits, targetMs) {
  for (const [name, t] of [
    ['first visit', visits.firstVisitMs],
    ['visit again', visits.againMs],
  ]) {
    console.log(`  ${what}, ${name}: median ${t.median.toFixed(0)} ms, max ${t.max.toFixed(0)} ms (target ≤ ${targetMs} ms)`);
  }
}

export function writeResults(name, results) {
  const out = new URL('./results/', import.meta.url).pathname;
  mkdirSync(out, { recursive: true });
  writeFileSync(join(out, `${name}.json`), JSON.stringify(results, null, 2));
}

/** Records the page's long tasks (blocks of the main thread over 50 ms) from now on in `window.__longest`. */
export const watchLongTasks = (page) =>
  page.evaluate(() => {
    window.__longest = 0;
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) window.__longest = Math.max(window.__longest, entry.duration);
    }).observe({ type: 'longtask', buffered: false });
  });
