// The tasks page over 20,000 tasks: the time from navigation to a painted page of 20 rows in
// Debian's headless Chromium, and what one 5-second re-read (task_count + task_list) costs the
// native side, as loopback round trips.
//
//   node bench/tasks-page.mjs [--runs N]
//
// The tasks are written into the database of a fresh data directory before `velmora serve`
// opens it (making 20,000 through the queue would take hours); every task has ended, so the
// queue leaves them alone. Everything the page shows comes from the real commands.
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { signedInAccount, signInOnPage } from '../e2e/account.mjs';
import { launchBrowser } from '../e2e/browser.mjs';
import { openIpc } from '../e2e/ipc.mjs';
import { LOOPBACK_ENV, startApp, startCloud, VELMORA_BIN } from '../e2e/processes.mjs';
import { makeProject } from '../e2e/production.mjs';
import { median, percentile, reportVisits, runsArg, sized, timeVisits, writeResults } from './measure.mjs';

const TASKS = sized(20_000, 100);
const RUNS = runsArg();
const ROUND_TRIPS = sized(200, 5);
const PAINT_TARGET_MS = 150;
const NATIVE_TARGET_MS = 5;

// Ended tasks of every kind and outcome, one a minute back from now, newest last.
const SEED = `
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ${TASKS - 1})
INSERT INTO gen_task (id, kind, target_type, target_id, provider, request, status, error_code, error_msg,
                      cost_credits, created_at, updated_at)
SELECT printf('bench-%05d', i),
       CASE i % 3 WHEN 0 THEN 'image' ELSE 'video' END,
       CASE i % 3 WHEN 0 THEN 'asset' ELSE 'shot' END,
       printf('0190a7c2-5b1e-7f00-9d3c-%012d', i),
       'jimeng', '{}',
       CASE i % 10 WHEN 0 THEN 'failed' WHEN 1 THEN 'canceled' ELSE 'succeeded' END,
       CASE i % 10 WHEN 0 THEN 'E_SERVER' END,
       CASE i % 10 WHEN 0 THEN 'no video url' END,
       50,
       CAST(strftime('%s', 'now') AS INTEGER) * 1000 - (${TASKS} - i) * 60000,
       CAST(strftime('%s', 'now') AS INTEGER) * 1000 - (${TASKS} - i) * 60000
FROM n;`;

/** A data directory whose database holds the tasks: migrated by velmora itself, then seeded. */
function seededDataDir(dir) {
  const dataDir = join(dir, 'app');
  mkdirSync(dataDir, { recursive: true });
  execFileSync(VELMORA_BIN, ['invoke', 'task_count', '{}'], { env: { ...process.env, ...LOOPBACK_ENV, VELMORA_DATA_DIR: dataDir } });
  execFileSync('sqlite3', [join(dataDir, 'velmora.db'), SEED]);
  return dataDir;
}

/** Milliseconds of the 5-second re-read at the given page: task_count, then task_list. */
async function reread(invoke, offset) {
  const start = performance.now();
  await invoke('task_count');
  await invoke('task_list', { limit: 20, offset });
  return performance.now() - start;
}

/** Milliseconds of two calls of a command that does no work: the loopback's own cost. */
async function emptyRoundTrips(invoke) {
  const start = performance.now();
  await invoke('storage_root');
  await invoke('storage_root');
  return performance.now() - start;
}

// In the page: the time from the hash change to the frame after 20 rows are in the list.
function timeNavigation(route) {
  return new Promise((resolve) => {
    const start = performance.now();
    const rows = () => document.querySelectorAll('main ul > li time').length;
    const check = () => {
      if (rows() >= 20) requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - start)));
      else requestAnimationFrame(check);
    };
    location.hash = route;
    requestAnimationFrame(check);
  });
}

const dir = mkdtempSync(join(tmpdir(), 'velmora-bench-tasks-'));
const started = [];
let browser;
try {
  const dataDir = seededDataDir(dir);
  const cloud = await startCloud(join(dir, 'cloud'));
  started.push(cloud);
  const app = await startApp(dataDir);
  started.push(app);
  const invoke = await openIpc(app.origin, app.token);
  await invoke('settings_set', { key: 'server_base_url', value: cloud.control.apiBase });
  if ((await invoke('task_count')) !== TASKS) throw new Error('the seeded tasks are not all there');

  // A re-read at the first page, a middle one and the last; beside them two round trips of a
  // command that does no work (storage_root), the loopback's own share of the figures.
  const cases = [
    ['first page', () => reread(invoke, 0)],
    ['middle page', () => reread(invoke, TASKS / 2)],
    ['last page', () => reread(invoke, TASKS - 20)],
    ['two empty round trips', () => emptyRoundTrips(invoke)],
  ];
  const native = {};
  for (const [name, run] of cases) {
    const times = [];
    for (let i = 0; i < ROUND_TRIPS; i++) times.push(await run());
    native[name] = { median: median(times), p95: percentile(times, 95), max: Math.max(...times) };
  }

  const account = await signedInAccount(invoke, cloud.control);
  const project = await makeProject(invoke, { title: 'Bench' });
  browser = await launchBrowser({ locale: 'zh-CN' });
  const page = await browser.context.newPage();
  await signInOnPage(page, app.url, account);
  const workbench = `#/p/${project.id}`;
  const tasks = `#/p/${project.id}/tasks`;

  const atWorkbench = async ({ reload }) => {
    await page.evaluate((route) => (location.hash = route), workbench);
    if (reload) await page.reload();
    await page.getByRole('link', { name: /^06/ }).waitFor();
    await page.waitForFunction(() => document.querySelector('main ul > li time') === null);
  };
  const visits = await timeVisits({ runs: RUNS, leave: atWorkbench, arrive: () => page.evaluate(timeNavigation, tasks) });

  const results = { tasks: TASKS, runs: RUNS, ...visits, rereadMs: native };
  console.log(`\ntasks page over ${TASKS} tasks, ${RUNS} navigations from the workbench`);
  reportVisits('navigation → 20 rows painted', visits, PAINT_TARGET_MS);
  const loopback = native['two empty round trips'].median;
  for (const [name, t] of Object.entries(native)) {
    const figures = `median ${t.median.toFixed(2)} ms, p95 ${t.p95.toFixed(2)} ms, max ${t.max.toFixed(2)} ms over ${ROUND_TRIPS} loopback round trips`;
    if (name.startsWith('two')) console.log(`  ${name}: ${figures}`);
    else {
      const own = (t.median - loopback).toFixed(2);
      console.log(
        `  re-read (task_count + task_list) at the ${name}: ${figures}; the native side's own ≈ ${own} ms (target ≤ ${NATIVE_TARGET_MS} ms)`,
      );
    }
  }
  writeResults('tasks-page', results);
} finally {
  await browser?.close();
  await Promise.all(started.map((s) => s.stop()));
  rmSync(dir, { recursive: true, force: true });
}
