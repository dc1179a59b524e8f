// A job whose polls meet only what stands in front of the service, against the real `velmora
// serve` and the stand-in cloud in Debian's headless Chromium, in both languages and at both
// window sizes: every poll of the job is answered a plain-text 404, as a proxy's page. The row
// names that answer and since when while it polls; once the bound (shortened here) has passed the
// run ends keeping its job, saying so, and the next generation runs; when the proxy mends, the
// retry fetches the one job paid for: one job, one take, one charge.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { signedInAccount, signInOnPage } from './account.mjs';
import { launchBrowser, pageErrors } from './browser.mjs';
import { journeyPage, openRoute, shows } from './journeyPage.mjs';
import { assertControlsUsable, inLanguage } from './layout.mjs';
import { startServices } from './processes.mjs';
import { makeEpisode, makeProject, makeShot, taskEnded } from './production.mjs';

// What the proxy answers every poll, and how the row names it.
const PROXY_PAGE = '404 page not found';
const ANSWER = `HTTP 404: ${PROXY_PAGE}`;
// A run of such answers ends after a minute here (ten by default): long enough for the page to
// show the polling row first, as the director would see it within that minute.
const BOUND_MS = 60_000;

const CASES = [
  {
    lang: 'zh-CN',
    size: { width: 980, height: 640 },
    polling: '任务保留，会继续查询',
    ended: '已停止查询，任务保留',
    retry: '重试 ↻',
  },
  {
    lang: 'en-US',
    size: { width: 1440, height: 900 },
    polling: 'The job is kept and asked again',
    ended: 'Polling stopped and the job is kept',
    retry: 'Retry ↻',
  },
];

let services;
let browser;
let page;
let invoke;
let errors;
let director;

const { shot, until } = journeyPage(() => page, 'pollsBehindProxy');
const taskNow = async (id) => (await invoke('task_list', { limit: 100, offset: 0 })).find((t) => t.id === id);
const balance = async () => (await services.cloud.addCredits(director.email, 0)).credits_balance;
/** The tasks page's row of the task on `shotId` that reads `words`. */
const rowOf = (shotId, ...words) =>
  words.reduce((row, text) => row.filter({ hasText: text }), page.locator('main ul > li').filter({ hasText: `shot:${shotId.slice(-8)}` }));

before(async () => {
  services = await startServices();
  invoke = services.invoke;
  // Polls a moment apart and a short bound (settings the page never writes).
  services.storeSettings({ job_poll_delays_ms: '300,1000', job_foreign_answer_limit_ms: BOUND_MS });
  director = await signedInAccount(invoke, services.cloud, { prefix: 'director' });
  browser = await launchBrowser({ locale: 'zh-CN' });
  page = await browser.context.newPage();
  errors = pageErrors(page);
  await signInOnPage(page, services.appUrl, director);
});

after(async () => {
  await browser?.close();
  await services?.stop();
});

describe('a job whose polls meet only a proxy’s answers', () => {
  for (const words of CASES) {
    it(`in ${words.lang} at ${words.size.width} × ${words.size.height}: the row names the answer, the run ends keeping its job, and the retry fetches it once mended`, async () => {
      const cloud = services.cloud;
      await inLanguage(page, words.lang, words.size);
      const project = await makeProject(invoke, { title: `Proxy ${words.lang}` });
      const episode = await makeEpisode(invoke, project.id);
      const [kept, next] = [await makeShot(invoke, episode.id), await makeShot(invoke, episode.id)];
      const [jobsBefore, balanceBefore] = [(await cloud.jobs()).length, await balance()];
      await openRoute(page, `/p/${project.id}/tasks`);

      // Jobs the service makes on their first poll; every poll answered by the proxy's plain-text page.
      await cloud.configureJobs({ timing: 'polls', polls: 1 });
      await cloud.inject({ method: 'GET', path: '/v1/ai/jobs/*', status: 404, raw: PROXY_PAGE, content_type: 'text/plain', times: -1 });
      const taskId = await invoke('shot_generate', { shotId: kept.id });
      const nextId = await invoke('shot_generate', { shotId: next.id });

      // While it polls, the row names what the polls meet and that the job is kept.
      await shows(page, rowOf(kept.id, words.polling, ANSWER));
      assert.equal((await taskNow(taskId)).status, 'polling');
      assert.equal((await taskNow(nextId)).status, 'queued', 'one job at a time: the next waits');
      await assertControlsUsable(page, 'main button:not([aria-expanded])', `the tasks page in ${words.lang}`);
      await shot(`${words.lang}-${words.size.width}-polling`);

      // Past the bound the run ends keeping its job, and says so; the next generation runs.
      const ended = await taskEnded(invoke, taskId);
      assert.equal(ended.error_code, 'E_NETWORK', `${ended.error_code}: ${ended.error_msg}`);
      assert.ok(ended.provider_task_id, 'the job is kept');
      assert.equal(ended.passing_answer, ANSWER);
      await shows(page, rowOf(kept.id, words.ended, ANSWER));
      await until(async () => (await taskNow(nextId)).status === 'polling', 'the next generation to be posted and polled');
      await shot(`${words.lang}-${words.size.width}-ended`);

      // The proxy mends: the next generation finishes, and the retry fetches the job kept.
      await cloud.clearFaults();
      const done = await taskEnded(invoke, nextId);
      assert.equal(done.status, 'succeeded', `${done.error_code}: ${done.error_msg}`);
      await rowOf(kept.id, words.ended).getByRole('button', { name: words.retry }).click();
      const fetched = await taskEnded(invoke, taskId);
      assert.equal(fetched.status, 'succeeded', `${fetched.error_code}: ${fetched.error_msg}`);
      const jobs = (await cloud.jobs()).slice(jobsBefore);
      assert.equal(jobs.length, 2, 'one job for each generation: the retry posted none');
      assert.equal((await invoke('take_list', { shotId: kept.id })).length, 1);
      assert.equal(balanceBefore - (await balance()), jobs[0].credits + jobs[1].credits, 'each job charged once');
      await cloud.configureJobs({ timing: 'instant' });
      assert.deepEqual(errors, []);
    });
  }
});
