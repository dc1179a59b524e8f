// The projects home with 300 projects made through the commands, in Debian's headless
// Chromium: the time from navigation to the first screenful of cards painted, and the most
// cover videos decoded at once while scrolling to the end.
//
//   node bench/home-projects.mjs [--runs N]
//
// Every fifth project has a take generated through the stand-in, which is its cover.
import { signedInAccount, signInOnPage } from '../e2e/account.mjs';
import { launchBrowser } from '../e2e/browser.mjs';
import { startServices } from '../e2e/processes.mjs';
import { makeProduction, makeProject, taskEnded } from '../e2e/production.mjs';
import { reportVisits, runsArg, sized, timeVisits, writeResults } from './measure.mjs';

const PROJECTS = sized(300, 10);
const COVER_EVERY = 5;
const RUNS = runsArg();
const PAINT_TARGET_MS = 400;
const DECODE_LIMIT = 2;

// In the page, before its scripts: counts the videos that are decoding, the way the cover
// extraction uses them (a source set on an element that is not in the document).
function countDecodes() {
  window.__decodes = { now: 0, most: 0, total: 0 };
  const live = new WeakSet();
  const src = Object.getOwnPropertyDescriptor(HTMLMediaElement.prototype, 'src');
  Object.defineProperty(HTMLMediaElement.prototype, 'src', {
    ...src,
    set(value) {
      if (value && !live.has(this) && !this.isConnected) {
        live.add(this);
        const d = window.__decodes;
        d.now += 1;
        d.total += 1;
        d.most = Math.max(d.most, d.now);
      }
      src.set.call(this, value);
    },
  });
  const removeAttribute = Element.prototype.removeAttribute;
  Element.prototype.removeAttribute = function (name) {
    if (name === 'src' && live.has(this)) {
      live.delete(this);
      window.__decodes.now -= 1;
    }
    return removeAttribute.call(this, name);
  };
}

// In the page: the time from the hash change to the frame after the cards that fill the
// window are in place.
function timeNavigation(expectedTitle) {
  return new Promise((resolve) => {
    const start = performance.now();
    const screenful = () => {
      const cards = [...document.querySelectorAll('main ul > li, ul > li')].filter((li) => li.querySelector('h3'));
      if (!cards.some((li) => li.querySelector('h3').textContent === expectedTitle)) return false;
      const last = cards.at(-1).getBoundingClientRect();
      return cards.length > 0 && (last.top > innerHeight || cards.length >= 300);
    };
    const check = () => {
      if (screenful()) requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - start)));
      else requestAnimationFrame(check);
    };
    location.hash = '#/';
    requestAnimationFrame(check);
  });
}

// In the page: scrolls the list to its end a window at a time, waiting for the covers in view.
async function scrollToEnd() {
  const pane = document.querySelector('ul').closest('.overflow-y-auto');
  const settle = () => new Promise((r) => setTimeout(r, 120));
  while (pane.scrollTop + pane.clientHeight < pane.scrollHeight - 1) {
    pane.scrollTop += pane.clientHeight * 0.8;
    await settle();
  }
  const end = performance.now() + 30_000;
  while (window.__decodes.now > 0 && performance.now() < end) await settle();
  return { ...window.__decodes, covers: document.querySelectorAll('ul > li img').length };
}

const services = await startServices();
let browser;
try {
  const { invoke, cloud } = services;
  const account = await signedInAccount(invoke, cloud);
  const generations = [];
  for (let i = 1; i <= PROJECTS; i++) {
    if (i % COVER_EVERY !== 1) {
      await makeProject(invoke, { title: `Project ${i}` });
      continue;
    }
    const { shot } = await makeProduction(invoke, { title: `Covered ${i}` });
    generations.push(await invoke('shot_generate', { shotId: shot.id }));
  }
  for (const taskId of generations) {
    const task = await taskEnded(invoke, taskId, { timeout: 600_000 });
    if (task.status !== 'succeeded') throw new Error(`a cover's generation ${task.status}: ${task.error_code}`);
  }
  const projects = await invoke('project_list', { includeArchived: false });
  if (projects.length !== PROJECTS) throw new Error(`${projects.length} projects instead of ${PROJECTS}`);
  const newest = projects[0].title;

  browser = await launchBrowser({ locale: 'zh-CN' });
  const page = await browser.context.newPage();
  await page.addInitScript(countDecodes);
  await signInOnPage(page, services.appUrl, account);

  const atSettings = async ({ reload }) => {
    await page.evaluate(() => (location.hash = '#/settings'));
    if (reload) await page.reload();
    await page.getByText('返回项目列表').waitFor();
  };
  const visits = await timeVisits({ runs: RUNS, leave: atSettings, arrive: () => page.evaluate(timeNavigation, newest) });
  await atSettings({ reload: true });
  await page.evaluate(timeNavigation, newest);
  const decodes = await page.evaluate(scrollToEnd);

  const results = { projects: PROJECTS, runs: RUNS, ...visits, decodes };
  console.log(
    `\nprojects home with ${PROJECTS} projects (every ${COVER_EVERY}th with a cover video), ${RUNS} navigations from the account page`,
  );
  reportVisits('navigation → first screenful of cards painted', visits, PAINT_TARGET_MS);
  console.log(
    `  scrolling to the end: ${decodes.total} cover decodes, at most ${decodes.most} at once (limit ${DECODE_LIMIT}), ${decodes.covers} covers shown`,
  );
  writeResults('home-projects', results);
} finally {
  await browser?.close();
  await services.stop();
}
