// Measures the assets screens against a real `velmora serve` in Debian's headless Chromium.
// Reports figures only:
// - the asset library with 300 assets of each kind: the time from navigation to the first
//   painted card (target ≤ 300 ms), and that card thumbnails load lazily;
// - the cutout of a 1024 × 1024 image in the image editor: the first run (the model preloaded
//   after start, when the page has been open that long) and with the model loaded, and the
//   page's longest main-thread block during each (target ≤ 50 ms: the work runs in a worker);
// - the cutout worker itself, fresh (cold: runtime and model loaded, then one image) and warm,
//   in the served page (cross-origin isolated, so the runtime may use threads), beside the same
//   model in the native runtime of the same version (onnxruntime-node, CPU) on one thread and on
//   the page's number of threads. Each ratio is the page ÷ the native runtime.
//
//   node bench/assets.mjs [--runs N] [--library-only]
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { signedInAccount, signInOnPage } from '../e2e/account.mjs';
import { launchBrowser } from '../e2e/browser.mjs';
import { answerDialogs } from '../e2e/dialogs.mjs';
import { startServices } from '../e2e/processes.mjs';
import { makeProject } from '../e2e/production.mjs';
import { median, reached, runsArg, sized, watchLongTasks } from './measure.mjs';

const RUNS = runsArg(5);
const LIBRARY_ONLY = process.argv.includes('--library-only');
const PER_KIND = sized(300, 4);
const KINDS = ['character', 'scene', 'prop'];
// The longest a cutout may take on a loaded two-core machine before the run counts as stuck.
const CUTOUT_WAIT_MS = 180_000;

/** `make(i)` for i below count, eight at a time. */
async function inBatches(count, make) {
  for (let i = 0; i < count; i += 8) await Promise.all(Array.from({ length: Math.min(8, count - i) }, (_, j) => make(i + j)));
}

async function libraryPaint(page, projectId) {
  const times = [];
  for (let run = 0; run < RUNS; run++) {
    await page.evaluate((id) => (location.hash = `#/p/${id}/tasks`), projectId);
    await page.waitForSelector('[data-count], main', { timeout: 15_000 });
    const ms = await page.evaluate(
      ({ id, waitMs }) =>
        new Promise((resolve, reject) => {
          const start = performance.now();
          location.hash = `#/p/${id}/assets`;
          const check = () => {
            if (document.querySelector('[data-asset-card]')) resolve(performance.now() - start);
            else if (performance.now() - start > waitMs) reject(new Error(`no asset card within ${waitMs} ms`));
            else requestAnimationFrame(check);
          };
          requestAnimationFrame(check);
        }),
      { id: projectId, waitMs: 15_000 },
    );
    times.push(ms);
  }
  const cards = await page.locator('[data-asset-card]').count();
  const lazy = await page.evaluate(() => [...document.querySelectorAll('[data-asset-card] img')].every((img) => img.loading === 'lazy'));
  return { cards, lazy, medianMs: Math.round(median(times)), runsMs: times.map(Math.round) };
}

async function cutoutTimes(page, dialogs, projectId, imagePath) {
  await page.evaluate((id) => (location.hash = `#/p/${id}/assets`), projectId);
  await page.getByRole('button', { name: '+ 新建素材' }).click();
  const wizard = page.getByRole('dialog');
  await wizard.getByPlaceholder('角色名称').fill('基准');
  for (let i = 0; i < 3; i++) await wizard.getByRole('button', { name: '下一步' }).click();
  const results = [];
  for (let run = 0; run < sized(3, 2); run++) {
    reached(`cutout ${run + 1}`);
    await wizard.locator('[data-add-image]').click();
    const editor = page.getByRole('dialog').filter({ has: page.getByRole('heading', { name: '图片编辑' }) });
    dialogs.open(imagePath);
    await editor.locator('[data-drop-zone]').click();
    await editor.locator('[data-crop-area] img').waitFor({ timeout: 15_000 });
    // The previous run's toast must be gone, or it would be read as this run's outcome.
    await page.getByRole('status').filter({ hasText: /抠图/ }).first().waitFor({ state: 'detached', timeout: 15_000 });
    await watchLongTasks(page);
    await page.evaluate(() => (window.__shown = document.querySelector('[data-crop-area] img')?.src));
    const start = Date.now();
    await editor.getByRole('button', { name: 'AI 抠图' }).click();
    const outcome = await page
      .getByRole('status')
      .filter({ hasText: /抠图完成|抠图失败/ })
      .first()
      .innerText({ timeout: CUTOUT_WAIT_MS });
    const ms = Date.now() - start;
    const ok = outcome.includes('完成');
    // The block that counts includes showing the result: the editor's image replaced and decoded.
    if (ok) await page.waitForFunction(() => document.querySelector('[data-crop-area] img')?.src !== window.__shown);
    await page.evaluate(() => document.querySelector('[data-crop-area] img')?.decode());
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    results.push({
      run: run === 0 ? 'cold' : 'loaded',
      ms,
      ok,
      longestBlockMs: Math.round(await page.evaluate(() => window.__longest)),
    });
    await editor.getByRole('button', { name: '取消' }).click();
  }
  return results;
}

/** The built cutout worker's file name, as the page serves it. */
const workerFile = () => readdirSync(new URL('../dist/assets/', import.meta.url)).find((name) => /^cutout\.worker-.*\.js$/.test(name));

/** A fresh cutout worker in the page: the first image (runtime and model loading) and then RUNS more. */
async function workerTimes(page, imagePath) {
  const image = `data:image/png;base64,${readFileSync(imagePath).toString('base64')}`;
  const times = await page.evaluate(
    async ({ script, image, runs, waitMs }) => {
      const worker = new Worker(`/assets/${script}`, { type: 'module' });
      const once = (id) =>
        new Promise((resolve, reject) => {
          const start = performance.now();
          const timer = setTimeout(() => reject(new Error(`the worker did not answer within ${waitMs} ms`)), waitMs);
          worker.onerror = (event) => reject(new Error(`the worker failed: ${event.message}`));
          worker.onmessage = ({ data }) => {
            clearTimeout(timer);
            if (data.error) reject(new Error(data.error));
            else resolve(performance.now() - start);
          };
          worker.postMessage({ id, image, filesUrl: new URL('/bgremoval/', location.href).href });
        });
      const cold = await once(0);
      const warm = [];
      for (let i = 1; i <= runs; i++) warm.push(await once(i));
      worker.terminate();
      return { cold, warm, isolated: crossOriginIsolated, threads: crossOriginIsolated ? Math.min(4, navigator.hardwareConcurrency) : 1 };
    },
    { script: workerFile(), image, runs: RUNS, waitMs: CUTOUT_WAIT_MS },
  );
  return { ...times, cold: Math.round(times.cold), warmMedianMs: Math.round(median(times.warm)), warm: times.warm.map(Math.round) };
}

/** The same model in the native runtime on `threads` threads, on an input of the model's size. */
async function nativeTimes(threads) {
  const ort = await import('onnxruntime-node');
  const model = readFileSync(new URL('../../build/bgremoval/u2netp.onnx', import.meta.url));
  const start = performance.now();
  const session = await ort.InferenceSession.create(model, {
    executionProviders: ['cpu'],
    intraOpNumThreads: threads,
    interOpNumThreads: 1,
  });
  const input = { [session.inputNames[0]]: new ort.Tensor('float32', new Float32Array(3 * 320 * 320).fill(0.5), [1, 3, 320, 320]) };
  await session.run(input);
  const cold = performance.now() - start;
  const warm = [];
  for (let i = 0; i < RUNS; i++) {
    const t = performance.now();
    await session.run(input);
    warm.push(performance.now() - t);
  }
  await session.release();
  return { cold: Math.round(cold), warmMedianMs: Math.round(median(warm)), warm: warm.map(Math.round), threads };
}

/** The page's cutout worker beside the native runtime on one thread and on the page's threads. */
async function workerFigures(page, image) {
  reached('the cutout worker in the page');
  const inPage = await workerTimes(page, image);
  reached('the same model in the native runtime');
  const native = { oneThread: await nativeTimes(1), pageThreads: await nativeTimes(inPage.threads) };
  const ratio = (reference) => ({
    cold: +(inPage.cold / reference.cold).toFixed(2),
    warm: +(inPage.warmMedianMs / reference.warmMedianMs).toFixed(2),
  });
  return {
    page: inPage,
    native,
    pageOverNative: { oneThread: ratio(native.oneThread), pageThreads: ratio(native.pageThreads), target: 2 },
  };
}

const dir = mkdtempSync(join(tmpdir(), 'velmora-bench-assets-'));
const services = await startServices();
const browser = await launchBrowser();
try {
  const image = join(dir, 'photo-1024.png');
  execFileSync('ffmpeg', ['-v', 'error', '-y', '-f', 'lavfi', '-i', 'testsrc2=size=1024x1024:rate=1', '-frames:v', '1', image]);
  const account = await signedInAccount(services.invoke, services.cloud);
  const project = await makeProject(services.invoke, { title: 'Bench assets' });
  await inBatches(PER_KIND * KINDS.length, (i) =>
    services.invoke('asset_create', {
      input: {
        project_id: project.id,
        kind: KINDS[i % KINDS.length],
        name: `Asset ${i}`,
        desc_prompt: 'a figure in a long coat under a street lamp, cold blue light',
        ref_images: [{ path: `https://cdn.invalid/${i}.png`, sha256: '', view: null, primary: true }],
      },
    }),
  );
  const page = await browser.context.newPage();
  const dialogs = await answerDialogs(page);
  await signInOnPage(page, services.appUrl, account);
  reached('the asset library');
  const library = await libraryPaint(page, project.id);
  const cutout = LIBRARY_ONLY ? null : await cutoutTimes(page, dialogs, project.id, image);
  const worker = LIBRARY_ONLY ? null : await workerFigures(page, image);
  console.log(
    JSON.stringify({ assetsPerKind: PER_KIND, library: { ...library, targetMs: 300 }, cutout, cutoutBlockTargetMs: 50, worker }, null, 2),
  );
} finally {
  await browser.close();
  await services.stop();
  rmSync(dir, { recursive: true, force: true });
}
