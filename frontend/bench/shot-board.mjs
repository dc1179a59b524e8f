// The shot board over an episode of 500 shots, in Debian's headless Chromium against a real
// `velmora serve`: the time from navigation to painted shot cards, the time from choosing
// another shot to its painted editor, and how many prompt compositions one edit costs
// (typing asks none; leaving the field stores the text and re-composes once).
//
//   node bench/shot-board.mjs [--runs N]
//
// The shots are made through the commands, as the app makes them.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { signedInAccount, signInOnPage } from '../e2e/account.mjs';
import { launchBrowser } from '../e2e/browser.mjs';
import { openIpc } from '../e2e/ipc.mjs';
import { startApp, startCloud } from '../e2e/processes.mjs';
import { makeAsset, makeEpisode, makeProject, makeShot } from '../e2e/production.mjs';
import { median, reportVisits, runsArg, sized, summary, timeVisits, writeResults } from './measure.mjs';

const SHOTS = sized(500, 10);
const PARALLEL = 8;
const RUNS = runsArg();
const SELECT_RUNS = sized(30, 2);
const CARDS_IN_VIEW = 5;
const PAINT_TARGET_MS = 300;
const SELECT_TARGET_MS = 50;
// Long enough for a re-composition that a write would cause to have been asked for.
const SETTLE_MS = 1500;

// In the page: from the hash change to the frame after the column's first cards are drawn (the
// list draws only the cards in view).
function timeNavigation({ route, count }) {
  return new Promise((resolve, reject) => {
    const start = performance.now();
    const check = () => {
      const drawn = document.querySelectorAll('[data-shot-card]').length;
      if (drawn >= count) requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - start)));
      else if (performance.now() - start > 20_000) reject(new Error(`${drawn} of ${count} shot cards drawn after 20 s`));
      else requestAnimationFrame(check);
    };
    location.hash = route;
    requestAnimationFrame(check);
  });
}

// In the page: from the click on a card to the frame after that shot's editor is drawn.
function timeSelect(shotId) {
  return new Promise((resolve) => {
    const start = performance.now();
    const check = () => {
      if (document.querySelector(`[data-shot-editor="${shotId}"]`))
        requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - start)));
      else requestAnimationFrame(check);
    };
    document.querySelector(`[data-shot-card="${shotId}"]`).click();
    requestAnimationFrame(check);
  });
}

const dir = mkdtempSync(join(tmpdir(), 'velmora-bench-shots-'));
const started = [];
let browser;
try {
  const cloud = await startCloud(join(dir, 'cloud'));
  started.push(cloud);
  const app = await startApp(join(dir, 'app'));
  started.push(app);
  const invoke = await openIpc(app.origin, app.token);
  await invoke('settings_set', { key: 'server_base_url', value: cloud.control.apiBase });
  const account = await signedInAccount(invoke, cloud.control);
  const project = await makeProject(invoke, { title: 'Bench' });
  const episode = await makeEpisode(invoke, project.id);
  const asset = await makeAsset(invoke, project.id);
  for (let i = 0; i < SHOTS; i += PARALLEL) {
    const batch = Array.from({ length: Math.min(PARALLEL, SHOTS - i) }, (_, k) => i + k);
    await Promise.all(
      batch.map(async (n) => {
        const shot = await makeShot(invoke, episode.id, { action_prompt: `Shot ${n + 1}: the train crosses the bridge`, duration_s: 5 });
        await invoke('shot_set_assets', { shotId: shot.id, picks: [{ asset_id: asset.id }] });
      }),
    );
  }
  const shots = await invoke('shot_list', { episodeId: episode.id });

  browser = await launchBrowser({ locale: 'zh-CN' });
  const page = await browser.context.newPage();
  const compositions = [];
  page.on('request', (request) => {
    if (request.url().endsWith('/ipc/shot_compose_prompt')) compositions.push(performance.now());
  });
  await signInOnPage(page, app.url, account);
  const workbench = `#/p/${project.id}`;
  const board = `#/p/${project.id}/shots?ep=${episode.id}`;

  const atWorkbench = async ({ reload }) => {
    await page.evaluate((route) => (location.hash = route), workbench);
    if (reload) await page.reload();
    await page.getByRole('link', { name: /^04/ }).waitFor();
    await page.waitForFunction(() => document.querySelector('[data-shot-card]') === null);
  };
  const visits = await timeVisits({
    runs: RUNS,
    leave: atWorkbench,
    arrive: () => page.evaluate(timeNavigation, { route: board, count: CARDS_IN_VIEW }),
  });

  const selects = [];
  for (let i = 0; i < SELECT_RUNS; i++) {
    // Each time another of the cards in view (the first is selected on arrival).
    const shot = shots[1 + (i % (CARDS_IN_VIEW - 1))];
    selects.push(await page.evaluate(timeSelect, shot.id));
  }

  // One edit: type a sentence in the action field, then leave it.
  const idle = () => new Promise((r) => setTimeout(r, SETTLE_MS));
  const target = shots[0];
  await page.evaluate(timeSelect, target.id);
  await idle();
  const before = compositions.length;
  const action = page.locator('[data-shot-action]');
  await action.click();
  await action.press('End');
  await action.pressSequentially(' and the snow keeps falling', { delay: 20 });
  const whileTyping = compositions.length - before;
  await page.locator('[data-shot-dialogue]').click();
  await idle();
  const perEdit = compositions.length - before;

  const results = { shots: SHOTS, runs: RUNS, ...visits, selectMs: summary(selects), compositions: { whileTyping, perEdit } };
  console.log(`\nshot board over ${SHOTS} shots`);
  reportVisits('navigation → cards painted', visits, PAINT_TARGET_MS);
  console.log(
    `  choosing another shot → editor painted: median ${median(selects).toFixed(0)} ms, max ${Math.max(...selects).toFixed(0)} ms (target ≤ ${SELECT_TARGET_MS} ms)`,
  );
  console.log(`  prompt compositions: ${whileTyping} while typing, ${perEdit} for the whole edit (target ≤ 1)`);
  writeResults('shot-board', results);
} finally {
  await browser?.close();
  await Promise.all(started.map((s) => s.stop()));
  rmSync(dir, { recursive: true, force: true });
}
