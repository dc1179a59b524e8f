// Measures how long the timeline editor takes to settle with 100 picture clips of 25 stored
// files (each visible clip shows its file's still) beside the same editor route with an empty
// timeline, against a real `velmora serve` in Debian's headless Chromium. Each round reloads the
// page on another route and then opens the editor of one project and of the other, in
// alternating order; a round's ratio is full ÷ empty (target ≤ 1.5). The first round is the first
// sight of the files, when the stills are made; it is reported apart.
//
//   node bench/editor-settle.mjs [--runs N]
import { loadavg } from 'node:os';
import { signedInAccount, signInOnPage } from '../e2e/account.mjs';
import { launchBrowser } from '../e2e/browser.mjs';
import { mediaFixtures } from '../e2e/media.mjs';
import { startServices } from '../e2e/processes.mjs';
import { makeProject } from '../e2e/production.mjs';
import { median, runsArg, sized, writeResults } from './measure.mjs';

const RUNS = runsArg(7);
const CLIPS = sized(100, 8);
const FILES = sized(25, 2);
const CLIP_SECONDS = 2;
/** What the editor shows for an empty timeline (the page runs in Chinese). */
const EMPTY_NOTE = '时间线为空';

const round = (ms) => Math.round(ms * 10) / 10;
/** Ratios to a hundredth: a tenth could round a median just over the target onto it. */
const roundRatio = (r) => Math.round(r * 100) / 100;
const spread = (values, rounded = round) => ({
  min: rounded(Math.min(...values)),
  median: rounded(median(values)),
  max: rounded(Math.max(...values)),
});
const load = () => loadavg().map((l) => Math.round(l * 10) / 10);

/** One picture track of `CLIPS` clips end to end, cycling through the stored files. */
function timeline(files) {
  const clips = Array.from({ length: CLIPS }, (_, i) => ({
    take_id: '',
    file_path: files[i % files.length].file_path,
    duration_s: files[i % files.length].duration,
    track: 0,
    start_s: i * CLIP_SECONDS,
    in_s: 0,
    out_s: CLIP_SECONDS,
    transition: 'none',
    transition_dur: 0.5,
    kind: 'av',
  }));
  return { clips, tracks: [{ idx: 0, kind: 'video', locked: 0, muted: 0 }] };
}

/**
 * In the page: from a hash change to the first frame in which the editor is settled: every
 * picture clip drawn shows its decoded still, or, for an empty timeline, the empty-timeline note.
 */
function timeSettled({ route, emptyNote }) {
  return new Promise((resolve) => {
    const start = performance.now();
    location.hash = route;
    const settled = () => {
      if (!document.querySelector('[data-testid="track-area"]')) return document.querySelector('main')?.textContent.includes(emptyNote);
      const blocks = [...document.querySelectorAll('[data-clip][data-kind="av"]')];
      return (
        blocks.length > 0 &&
        blocks.every((block) => {
          const img = block.querySelector('img');
          return img && img.complete && img.naturalWidth > 0;
        })
      );
    };
    const check = () => (settled() ? requestAnimationFrame(() => resolve(performance.now() - start)) : requestAnimationFrame(check));
    requestAnimationFrame(check);
  });
}

async function main() {
  const services = await startServices();
  const browser = await launchBrowser();
  const loadBefore = load();
  try {
    const { invoke } = services;
    const { videoLandscape } = await mediaFixtures();
    const full = await makeProject(invoke, { title: 'Bench settle' });
    const empty = await makeProject(invoke, { title: 'Bench settle, empty' });
    // Each import stores a file of its own, as takes of different shots are.
    const files = [];
    for (let i = 0; i < FILES; i++) files.push(await invoke('edit_import_media', { projectId: full.id, srcPath: videoLandscape }));
    const { clips, tracks } = timeline(files);
    await invoke('edit_save', { projectId: full.id, clips, tracks });

    const account = await signedInAccount(invoke, services.cloud);
    const page = await browser.context.newPage();
    await signInOnPage(page, services.appUrl, account);
    const visit = async (project) => {
      await page.goto(`${services.appOrigin}/#/p/${project.id}/tasks`);
      await page.waitForSelector('main');
      return page.evaluate(timeSettled, { route: `#/p/${project.id}/editor`, emptyNote: EMPTY_NOTE });
    };

    const firstSight = await visit(full);
    const shown = await page.evaluate(() => document.querySelectorAll('[data-clip][data-kind="av"] img').length);
    const fullMs = [];
    const emptyMs = [];
    const ratios = [];
    for (let r = 0; r < RUNS; r++) {
      const order = r % 2 === 0 ? ['full', 'empty'] : ['empty', 'full'];
      const got = {};
      for (const side of order) got[side] = await visit(side === 'full' ? full : empty);
      fullMs.push(got.full);
      emptyMs.push(got.empty);
      ratios.push(got.full / got.empty);
    }

    const figures = {
      clips: CLIPS,
      files: FILES,
      load: { before: loadBefore, after: load() },
      firstSightMs: round(firstSight),
      picturesDrawn: shown,
      settledMs: spread(fullMs),
      emptyRouteMs: spread(emptyMs),
      fullOverEmpty: { ...spread(ratios, roundRatio), target: 1.5 },
    };
    console.log(JSON.stringify(figures, null, 2));
    writeResults('editor-settle', figures);
  } finally {
    await browser.close();
    await services.stop();
  }
}

await main();
