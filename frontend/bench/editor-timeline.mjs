// Measures the timeline editor with 1,000 clips on 8 tracks, made through the commands of a
// real `velmora serve`, in Debian's headless Chromium. Reports figures only; the targets are:
// the route painted within 500 ms of navigation, a clip drag at 16 ms a frame or less
// (median), a zoom repainted within 50 ms, and edit_save of the 1,000 clips within 100 ms.
//
//   node bench/editor-timeline.mjs [--runs N] [--locked]
//
// Headless Chromium ties requestAnimationFrame to a 60 Hz tick, so every frame reads 16.7 ms
// however little it did. The bench asks for the frame-rate limit off (--disable-frame-rate-limit
// --disable-gpu-vsync; `--locked` leaves them out, for comparison), but Debian's Chromium 156
// keeps the tick in headless mode all the same: the idle frame figure (frames with no input)
// shows which the browser ran with. So a drag is measured twice: dragFrameMs, the intervals
// between the requestAnimationFrame timestamps of the frames in which a pointer move was handled
// (at least one tick), and dragFrameWorkMs, the time each such frame took to be produced, from
// its timestamp to the end of its rendering (a message posted from its requestAnimationFrame
// callback runs once style, layout and paint are done). Zoom is timed the same way: from the
// click to the end of the first frame rendered with the new zoom. Every figure is given as
// min / median / max, with the machine's load average, since other work on it slows the page.
import { loadavg } from 'node:os';
import { signedInAccount, signInOnPage } from '../e2e/account.mjs';
import { launchBrowser } from '../e2e/browser.mjs';
import { mediaFixtures } from '../e2e/media.mjs';
import { startServices } from '../e2e/processes.mjs';
import { makeProject } from '../e2e/production.mjs';
import { median, percentile, runsArg, sized, writeResults } from './measure.mjs';

const RUNS = runsArg(5);
const LOCKED = process.argv.includes('--locked');
const TRACKS = 8;
const CLIPS = sized(1000, 40);
const UNLOCKED_FRAMES = ['--disable-frame-rate-limit', '--disable-gpu-vsync'];

const round = (ms) => Math.round(ms * 10) / 10;
const spread = (values) => ({ min: round(Math.min(...values)), median: round(median(values)), max: round(Math.max(...values)) });
const load = () => loadavg().map((l) => Math.round(l * 10) / 10);

/** 1,000 clips over 8 tracks: four picture tracks, music, subtitles, captions and mosaics. */
function timeline(video) {
  const kinds = ['video', 'video', 'video', 'video', 'audio', 'subtitle', 'text', 'mosaic'];
  const tracks = kinds.map((kind, idx) => ({ idx, kind, locked: 0, muted: 0 }));
  const clips = Array.from({ length: CLIPS }, (_, i) => {
    const track = i % TRACKS;
    const kind = kinds[track] === 'video' ? 'av' : kinds[track];
    const file = kind === 'av' || kind === 'audio';
    return {
      take_id: '',
      file_path: file ? video.file_path : '',
      duration_s: file ? video.duration : 0,
      track,
      start_s: Math.floor(i / TRACKS) * 2.5,
      in_s: 0,
      out_s: 2,
      transition: 'none',
      transition_dur: 0.5,
      volume: 1,
      muted: 0,
      kind,
      text: kind === 'subtitle' ? `line ${i}` : kind === 'text' ? JSON.stringify({ content: `caption ${i}` }) : '',
      pos_x: 0.5,
      pos_y: 0.88,
    };
  });
  return { clips, tracks };
}

/** In the page: from a hash change to the first frame that shows clip blocks. */
function timeRoute(route) {
  return new Promise((resolve) => {
    const start = performance.now();
    location.hash = route;
    const check = () => {
      if (document.querySelector('[data-clip]')) requestAnimationFrame(() => resolve(performance.now() - start));
      else requestAnimationFrame(check);
    };
    requestAnimationFrame(check);
  });
}

/** In the page: the intervals of `count` frames in which nothing happened. */
function idleFrames(count) {
  return new Promise((resolve) => {
    const frames = [];
    let last = 0;
    const frame = (now) => {
      if (last) frames.push(now - last);
      last = now;
      if (frames.length < count) requestAnimationFrame(frame);
      else resolve(frames);
    };
    requestAnimationFrame(frame);
  });
}

/**
 * In the page: records the frames in which a pointer move was handled from now on, each by its
 * interval since the frame before and by the time it took to render.
 */
function watchFrames() {
  const frames = [];
  const work = [];
  const rendered = new MessageChannel();
  let moved = false;
  let last = 0;
  window.addEventListener('pointermove', () => (moved = true), { capture: true });
  rendered.port1.onmessage = (e) => work.push(performance.now() - e.data);
  const frame = (now) => {
    if (last && moved) {
      frames.push(now - last);
      rendered.port2.postMessage(now);
    }
    moved = false;
    last = now;
    if (!window.__stopFrames) requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
  window.__frames = { frames, work };
}

/** In the page: from a click on the zoom button to the end of the first frame rendered with the new zoom. */
function timeZoom(name) {
  return new Promise((resolve) => {
    const area = document.querySelector('[data-testid="track-area"] > div');
    const width = area.style.width;
    const button = [...document.querySelectorAll('button')].find((b) => b.title === name);
    const rendered = new MessageChannel();
    rendered.port1.onmessage = () => resolve(performance.now() - start);
    const start = performance.now();
    button.click();
    const check = () => {
      if (area.style.width !== width) rendered.port2.postMessage(null);
      else requestAnimationFrame(check);
    };
    requestAnimationFrame(check);
  });
}

async function main() {
  const services = await startServices();
  const browser = await launchBrowser({ args: LOCKED ? [] : UNLOCKED_FRAMES });
  const loadBefore = load();
  try {
    const { invoke } = services;
    const project = await makeProject(invoke, { title: 'Bench timeline' });
    const { videoLandscape } = await mediaFixtures();
    const video = await invoke('edit_import_media', { projectId: project.id, srcPath: videoLandscape });
    const { clips, tracks } = timeline(video);

    const saves = [];
    for (let i = 0; i < RUNS * 2; i += 1) {
      const start = performance.now();
      await invoke('edit_save', { projectId: project.id, clips, tracks });
      saves.push(performance.now() - start);
    }

    const account = await signedInAccount(invoke, services.cloud);
    const page = await browser.context.newPage();
    await signInOnPage(page, services.appUrl, account);
    const tasksRoute = `#/p/${project.id}/tasks`;
    const editorRoute = `#/p/${project.id}/editor`;
    const routes = [];
    for (let i = 0; i < RUNS; i += 1) {
      await page.goto(`${services.appOrigin}/${tasksRoute}`);
      await page.waitForSelector('main');
      routes.push(await page.evaluate(timeRoute, editorRoute));
    }

    const zooms = [];
    for (let i = 0; i < RUNS; i += 1) {
      zooms.push(await page.evaluate(timeZoom, '放大'));
      zooms.push(await page.evaluate(timeZoom, '缩小'));
    }

    const idle = await page.evaluate(idleFrames, 120);
    await page.evaluate(watchFrames);
    const target = page.locator('[data-track="2"] [data-clip]').nth(3);
    const box = await target.boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down();
    for (let step = 1; step <= 240; step += 1) {
      const x = box.x + box.width / 2 + Math.sin(step / 20) * 300;
      const y = box.y + box.height / 2 + Math.sin(step / 45) * 80;
      await page.mouse.move(x, y);
    }
    await page.mouse.up();
    const { frames, work } = await page.evaluate(() => {
      window.__stopFrames = true;
      return window.__frames;
    });

    const figures = {
      clips: CLIPS,
      tracks: TRACKS,
      frameRate: LOCKED ? 'locked' : 'unlocked',
      load: { before: loadBefore, after: load() },
      routePaintMs: { first: round(routes[0]), ...spread(routes) },
      idleFrameMs: spread(idle),
      dragFrameMs: { ...spread(frames), p95: round(percentile(frames, 95)), frames: frames.length },
      dragFrameWorkMs: { ...spread(work), p95: round(percentile(work, 95)) },
      zoomRepaintMs: spread(zooms),
      editSaveMs: spread(saves),
    };
    console.log(JSON.stringify(figures, null, 2));
    writeResults(LOCKED ? 'editor-timeline-locked' : 'editor-timeline', figures);
  } finally {
    await browser.close();
    await services.stop();
  }
}

await main();
