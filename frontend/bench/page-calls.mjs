// How long the served page's commands take where the journeys only ask that they are answered,
// against a real `velmora serve` in Debian's headless Chromium: one call from each of 8 tabs of
// one program (the tabs share one event stream; target ≤ 2000 ms each), and 60 calls, six at a
// time, during each local flood (with how many connections the server dropped on the way).
//
//   node bench/page-calls.mjs [--runs N]
import { loadavg } from 'node:os';
import { signedInAccount, signInOnPage } from '../e2e/account.mjs';
import { launchBrowser } from '../e2e/browser.mjs';
import { FLOODS, startFlood } from '../e2e/localFlood.mjs';
import { oneCallEach, timedCalls } from '../e2e/pageCalls.mjs';
import { startServices } from '../e2e/processes.mjs';
import { makeProject } from '../e2e/production.mjs';
import { median, runsArg, sized, writeResults } from './measure.mjs';

const RUNS = runsArg(5);
const TABS = sized(8, 2);
const CALLS = { count: sized(60, 6), parallel: 6, boundMs: 30_000, tries: 3 };
const TAB_TARGET_MS = 2000;
const TITLE = 'Bench calls';

/** min, median and max of the calls' times, the ones made again, and the ones never answered. */
function figures(calls) {
  const ms = calls.map((c) => c.ms);
  const round = (v) => Math.round(v * 10) / 10;
  return {
    calls: calls.length,
    minMs: round(Math.min(...ms)),
    medianMs: round(median(ms)),
    maxMs: round(Math.max(...ms)),
    madeAgain: calls.filter((c) => c.tries > 1).length,
    unanswered: calls.filter((c) => c.status !== 200).length,
  };
}

const show = (what, f) =>
  console.log(
    `  ${what}: ${f.calls} calls, median ${f.medianMs} ms, max ${f.maxMs} ms, made again ${f.madeAgain}, unanswered ${f.unanswered}`,
  );

async function tabCalls(services, account) {
  const browser = await launchBrowser();
  try {
    const tabs = [await browser.context.newPage()];
    await signInOnPage(tabs[0], services.appUrl, account);
    while (tabs.length < TABS) {
      const tab = await browser.context.newPage();
      await tab.goto(`${services.appOrigin}/`);
      tabs.push(tab);
    }
    for (const tab of tabs) await tab.getByText(TITLE).first().waitFor({ timeout: 30_000 });
    const calls = [];
    for (let run = 0; run < RUNS; run++) calls.push(...(await oneCallEach(tabs, { boundMs: CALLS.boundMs })));
    return figures(calls);
  } finally {
    await browser.close();
  }
}

async function floodCalls(services, account, flood) {
  const browser = await launchBrowser();
  try {
    const page = await browser.context.newPage();
    await signInOnPage(page, services.appUrl, account);
    await page.getByText(TITLE).first().waitFor({ timeout: 30_000 });
    const { stop } = await startFlood(page, services.appOrigin, { mode: flood.mode, count: sized(flood.count, 8) });
    try {
      const calls = [];
      for (let run = 0; run < RUNS; run++) calls.push(...(await timedCalls(page, CALLS)));
      return figures(calls);
    } finally {
      await stop();
    }
  } finally {
    await browser.close();
  }
}

const services = await startServices();
try {
  const account = await signedInAccount(services.invoke, services.cloud);
  await makeProject(services.invoke, { title: TITLE });
  const loadBefore = loadavg();
  const results = { tabs: TABS, tabCalls: await tabCalls(services, account), floods: {} };
  show(`one call from each of ${TABS} tabs (target ≤ ${TAB_TARGET_MS} ms)`, results.tabCalls);
  for (const flood of FLOODS) {
    results.floods[flood.mode] = await floodCalls(services, account, flood);
    show(`during the flood of ${sized(flood.count, 8)} ${flood.mode} sockets`, results.floods[flood.mode]);
  }
  results.load = { before: loadBefore, after: loadavg() };
  console.log(`  load average before ${loadBefore[0].toFixed(1)}, after ${results.load.after[0].toFixed(1)}`);
  writeResults('page-calls', results);
} finally {
  await services.stop();
}
