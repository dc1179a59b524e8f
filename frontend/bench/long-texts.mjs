// How long the screens block the page when stored texts are huge: a project whose logline, an
// asset whose description, an episode whose logline and a shot whose action and dialogue are
// each as long as the commands store (50,000 characters; --chars sets less), made through the
// commands and shown in Debian's headless Chromium. For each
// screen, the longest main-thread block from navigation until it has settled (target ≤ 100 ms),
// and the time until its text is on screen.
//
//   node bench/long-texts.mjs [--runs N] [--chars N]
import { signedInAccount, signInOnPage } from '../e2e/account.mjs';
import { launchBrowser } from '../e2e/browser.mjs';
import { startServices } from '../e2e/processes.mjs';
import { makeAsset, makeEpisode, makeProject, makeShot } from '../e2e/production.mjs';
import { runsArg, summary, watchLongTasks, writeResults } from './measure.mjs';

const RUNS = runsArg(3);
const charsAt = process.argv.indexOf('--chars');
const CHARS = charsAt > 0 ? Number(process.argv[charsAt + 1]) : 50_000;
const TARGET_MS = 100;
const SETTLE_MS = 1000;
const SHOWN_WITHIN_MS = 120_000;

/** `CHARS` characters of prose in both scripts, with no line break to rest on. */
const huge = (mark) =>
  (`${mark} ` + '列车在雪夜里穿过长桥，the conductor counts the sleeping passengers once more. '.repeat(Math.ceil(CHARS / 60) + 1)).slice(
    0,
    CHARS,
  );

const services = await startServices();
let browser;
try {
  const { invoke, cloud } = services;
  const account = await signedInAccount(invoke, cloud);
  const project = await makeProject(invoke, { title: 'Long texts', logline: huge('LOGLINE') });
  await makeAsset(invoke, project.id, { kind: 'scene', name: 'Bridge', desc_prompt: huge('SCENE') });
  const episode = await makeEpisode(invoke, project.id);
  await invoke('episode_update', { id: episode.id, patch: { logline: huge('EPISODE') } });
  await makeShot(invoke, episode.id, { action_prompt: huge('ACTION'), dialogue: huge('DIALOGUE') });

  const at = `#/p/${project.id}`;
  // Each screen: where it is, and the text that shows it has drawn the stored data.
  const screens = [
    { name: 'home', hash: '#/', shows: 'LOGLINE' },
    { name: 'workbench', hash: at, shows: 'LOGLINE' },
    { name: 'assets, scene tab', hash: `${at}/assets`, tab: '场景', shows: 'SCENE' },
    { name: 'episodes', hash: `${at}/episodes`, shows: 'EPISODE' },
    { name: 'shots', hash: `${at}/shots`, shows: 'ACTION' },
  ];

  console.log(`\nscreens over texts of ${CHARS} characters, ${RUNS} visits each after a reload`);
  browser = await launchBrowser({ locale: 'zh-CN' });
  const page = await browser.context.newPage();
  await signInOnPage(page, services.appUrl, account);
  const results = {};
  for (const screen of screens) {
    const blocks = [];
    const shown = [];
    let stuck = false;
    for (let run = 0; run < RUNS && !stuck; run++) {
      await page.evaluate(() => (location.hash = '#/settings'));
      await page.reload();
      await page.getByText('返回项目列表').waitFor();
      await watchLongTasks(page);
      const start = Date.now();
      await page.evaluate((hash) => (location.hash = hash), screen.hash);
      if (screen.tab) await page.getByRole('tab', { name: screen.tab }).click({ timeout: 120_000 });
      try {
        await page.getByText(screen.shows).first().waitFor({ timeout: SHOWN_WITHIN_MS });
      } catch {
        stuck = true;
        console.log(`  ${screen.name}: the text is not shown within ${SHOWN_WITHIN_MS / 1000} s`);
        break;
      }
      shown.push(Date.now() - start);
      await page.waitForTimeout(SETTLE_MS);
      blocks.push(await page.evaluate(() => window.__longest));
    }
    if (stuck) {
      results[screen.name] = { shownWithinMs: null };
      continue;
    }
    const r = (results[screen.name] = { longestBlockMs: summary(blocks), shownMs: summary(shown) });
    console.log(
      `  ${screen.name}: longest block median ${r.longestBlockMs.median.toFixed(0)} ms, max ${r.longestBlockMs.max.toFixed(0)} ms (target ≤ ${TARGET_MS} ms); text shown after ${r.shownMs.median.toFixed(0)} ms`,
    );
  }
  writeResults('long-texts', { chars: CHARS, runs: RUNS, ...results });
} finally {
  await browser?.close();
  await services.stop();
}
