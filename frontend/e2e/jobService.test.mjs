// A job stays with the service that posted it, against the real `velmora serve` and two stand-in
// clouds in Debian's headless Chromium, in both languages and at both window sizes: the director
// moves the address to a second service while a video generates at the first and signs in there.
// The task ends at once keeping its job and naming the first service and its account, so a new
// generation at the second service runs; a retry there is refused and posts nothing; back on the
// first service the retry fetches the one job paid for.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { newAccount, signInOnPage, typeIntoSignInCard } from './account.mjs';
import { launchBrowser, pageErrors } from './browser.mjs';
import { journeyPage, openRoute, UI_MS } from './journeyPage.mjs';
import { assertControlsUsable, inLanguage } from './layout.mjs';
import { startServices } from './processes.mjs';
import { makeEpisode, makeProject, makeShot, taskEnded } from './production.mjs';

const CASES = [
  { lang: 'zh-CN', size: { width: 980, height: 640 }, retry: '重试 ↻', done: '成功', service: '这个任务是在服务' },
  { lang: 'en-US', size: { width: 1440, height: 900 }, retry: 'Retry ↻', done: 'Succeeded', service: "This task's job was posted at" },
];

let services;
let second;
let browser;
let page;
let invoke;
let errors;
const director = newAccount({ prefix: 'director' });

const { shot, toastAfter, until } = journeyPage(() => page, 'jobService');
const taskNow = async (id) => (await invoke('task_list', { limit: 100, offset: 0 })).find((t) => t.id === id);
const balanceAt = async (cloud) => (await cloud.addCredits(director.email, 0)).credits_balance;
const escaped = (text) => new RegExp(text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&'));

/**
 * Points the program at `cloud`: the page, read afresh, shows nobody signed in there (the sign-in
 * kept is the other service's), and the director signs in through the sign-in card.
 */
async function moveTo(cloud) {
  await invoke('settings_set', { key: 'server_base_url', value: cloud.apiBase });
  await page.reload();
  await openRoute(page, '/login');
  await typeIntoSignInCard(page, director);
  await page.waitForFunction(() => /^#\/(?!login)/.test(location.hash), null, { timeout: UI_MS });
}

before(async () => {
  services = await startServices();
  invoke = services.invoke;
  second = await services.startAnotherCloud();
  // Polls a moment apart, so that the move is met soon (a setting the page never writes).
  services.storeSettings({ job_poll_delays_ms: '300,1000' });
  // One e-mail at both services: two accounts all the same.
  await services.cloud.createUser({ ...director, credits: 100_000 });
  await second.createUser({ ...director, credits: 100_000 });
  await invoke('auth_login', { email: director.email, password: director.password });
  browser = await launchBrowser({ locale: 'zh-CN' });
  page = await browser.context.newPage();
  errors = pageErrors(page);
  await signInOnPage(page, services.appUrl, director);
});

after(async () => {
  await browser?.close();
  await services?.stop();
});

describe('a job stays with the service that posted it', () => {
  for (const words of CASES) {
    it(`in ${words.lang} at ${words.size.width} × ${words.size.height}: another service set, the task names its own and the queue goes on`, async () => {
      const [first, other] = [services.cloud, second];
      await inLanguage(page, words.lang, words.size);
      const project = await makeProject(invoke, { title: `Services ${words.lang}` });
      const episode = await makeEpisode(invoke, project.id);
      const [kept, fresh] = [await makeShot(invoke, episode.id), await makeShot(invoke, episode.id)];
      await first.configureJobs({ timing: 'manual' });
      const [firstJobs, otherJobs] = [(await first.jobs()).length, (await other.jobs()).length];
      const [firstBalance, otherBalance] = [await balanceAt(first), await balanceAt(other)];

      const taskId = await invoke('shot_generate', { shotId: kept.id });
      await until(async () => (await taskNow(taskId))?.status === 'polling', 'the job to be posted and polled');
      await moveTo(other);

      // The task ends keeping its job, naming where it waits; the queue then runs the next one there.
      const ended = await taskEnded(invoke, taskId);
      assert.equal(ended.error_code, 'E_OTHER_ACCOUNT', `${ended.error_code}: ${ended.error_msg}`);
      assert.match(ended.error_msg, escaped(first.apiBase));
      assert.match(ended.error_msg, escaped(director.email));
      assert.ok(ended.provider_task_id, 'the job is kept');
      const next = await taskEnded(invoke, await invoke('shot_generate', { shotId: fresh.id }));
      assert.equal(next.status, 'succeeded', `${next.error_code}: ${next.error_msg}`);
      assert.equal((await other.jobs()).length, otherJobs + 1, 'the new generation is the only job at the new service');

      await openRoute(page, `/p/${project.id}/tasks`);
      const row = page.locator('main ul > li').filter({ hasText: words.service }).filter({ hasText: first.apiBase });
      await row.waitFor({ timeout: UI_MS });
      await assertControlsUsable(page, 'main button:not([aria-expanded])', `the tasks page in ${words.lang}`);
      await shot(`${words.lang}-${words.size.width}-other-service`);

      // Retried at the other service: refused with the same words, nothing posted or charged anywhere.
      const told = await toastAfter(() => row.getByRole('button', { name: words.retry }).click(), words.service);
      assert.match(told, escaped(first.apiBase));
      assert.equal((await taskNow(taskId)).status, 'failed');
      assert.equal((await other.jobs()).length, otherJobs + 1, 'nothing posted at the new service for the old task');
      assert.equal((await first.jobs()).length, firstJobs + 1);

      // Back on the first service, the retry fetches the job made meanwhile: one job, one charge, one take.
      await moveTo(first);
      const [job] = (await first.jobs()).slice(-1);
      await first.post('/__dev/jobs/complete', { id: job.id });
      await openRoute(page, `/p/${project.id}/tasks`);
      // The one failed row: the task that waits for its service (the new generation succeeded).
      const keptRow = page.locator('main ul > li').filter({ has: page.getByRole('button', { name: words.retry }) });
      await keptRow.getByRole('button', { name: words.retry }).click();
      const done = await taskEnded(invoke, taskId);
      assert.equal(done.status, 'succeeded', `${done.error_code}: ${done.error_msg}`);
      assert.equal((await first.jobs()).length, firstJobs + 1, 'the retry posted no second job');
      assert.equal((await invoke('take_list', { shotId: kept.id })).length, 1);
      assert.equal(firstBalance - (await balanceAt(first)), job.credits, 'the first service charged once');
      assert.equal(otherBalance - (await balanceAt(other)), (await other.jobs()).at(-1).credits, 'the other service charged only its own job');
      await first.configureJobs({ timing: 'instant' });
      assert.deepEqual(errors, []);
    });
  }
});
