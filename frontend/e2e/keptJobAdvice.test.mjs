// A task row's advice follows the service's address changed where the page does not see it (a
// script, an agent, another tab), against the real `velmora serve` and two stand-in clouds in
// Debian's headless Chromium, in both languages: while the tasks page is open, a command moves the
// address to a second service while a video generates at the first. The run ends keeping its job:
// the row names the first service without a reload and the toast says the job is kept, never a
// bare failure code. Moved back by the command, the row says the retry fetches the paid result,
// and it does: one job, one take.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { signedInAccount, signInOnPage } from './account.mjs';
import { launchBrowser, pageErrors } from './browser.mjs';
import { journeyPage, openRoute, shows, UI_MS } from './journeyPage.mjs';
import { startServices } from './processes.mjs';
import { makeEpisode, makeProject, makeShot, taskEnded } from './production.mjs';
import { shownMark, shownSince, toastSince } from './shown.mjs';
import { inLanguage } from './layout.mjs';

const CASES = [
  {
    lang: 'zh-CN',
    size: { width: 980, height: 640 },
    generating: '生成中',
    elsewhere: '这个任务是在服务',
    kept: '已付费的任务保留',
    back: '现已回到它的服务并登录该账号',
    failed: '生成失败',
    retry: '重试 ↻',
  },
  {
    lang: 'en-US',
    size: { width: 1440, height: 900 },
    generating: 'Generating',
    elsewhere: "This task's job was posted at",
    kept: 'its paid job kept',
    back: 'which is signed in at its service again',
    failed: 'Generation failed',
    retry: 'Retry ↻',
  },
];

let services;
let second;
let browser;
let page;
let invoke;
let errors;
let director;

const { shot, until } = journeyPage(() => page, 'keptJobAdvice');
const taskNow = async (id) => (await invoke('task_list', { limit: 100, offset: 0 })).find((t) => t.id === id);
/** Sets the address as a script does, through the commands and not the page. */
const setAddress = (cloud) => invoke('settings_set', { key: 'server_base_url', value: cloud.apiBase });

before(async () => {
  services = await startServices();
  invoke = services.invoke;
  second = await services.startAnotherCloud();
  // Polls a moment apart, so that the move is met soon (a setting the page never writes).
  services.storeSettings({ job_poll_delays_ms: '300,1000' });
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

describe("a kept job's advice follows an address changed elsewhere", () => {
  for (const words of CASES) {
    it(`in ${words.lang} at ${words.size.width} × ${words.size.height}: the row names the job's service, then says the retry fetches it`, async () => {
      const first = services.cloud;
      await setAddress(first);
      await inLanguage(page, words.lang, words.size);
      const project = await makeProject(invoke, { title: `Advice ${words.lang}` });
      const target = await makeShot(invoke, (await makeEpisode(invoke, project.id)).id);
      await first.configureJobs({ timing: 'manual' });
      const jobsBefore = (await first.jobs()).length;
      await openRoute(page, `/p/${project.id}/tasks`);
      const row = page.locator('main ul > li').filter({ hasText: `shot:${target.id.slice(-8)}` });

      const taskId = await invoke('shot_generate', { shotId: target.id });
      await until(async () => (await taskNow(taskId))?.status === 'polling', 'the job to be posted and polled');
      // The page is up and follows the task, so that it hears the run end.
      await shows(page, row.filter({ hasText: words.generating }));
      const mark = await shownMark(page);
      await setAddress(second);

      // The run ends keeping its job: the open page names where it waits and says it is kept.
      const ended = await taskEnded(invoke, taskId);
      assert.equal(ended.error_code, 'E_OTHER_ACCOUNT', `${ended.error_code}: ${ended.error_msg}`);
      await shows(page, row.filter({ hasText: words.elsewhere }).filter({ hasText: first.apiBase }));
      await toastSince(page, mark, words.kept, { timeout: UI_MS });
      const told = (await shownSince(page, mark)).map((entry) => entry.text);
      assert.ok(!told.some((text) => text.includes('E_OTHER_ACCOUNT') || text.includes(words.failed)), JSON.stringify(told));
      await shot(`${words.lang}-elsewhere`);

      // Moved back by the command: the row says the retry fetches the paid result, and it does.
      await setAddress(first);
      await shows(page, row.filter({ hasText: words.back }));
      const [job] = (await first.jobs()).slice(-1);
      await first.post('/__dev/jobs/complete', { id: job.id });
      await row.getByRole('button', { name: words.retry }).click();
      const done = await taskEnded(invoke, taskId);
      assert.equal(done.status, 'succeeded', `${done.error_code}: ${done.error_msg}`);
      assert.equal((await first.jobs()).length, jobsBefore + 1, 'the retry posted no second job');
      assert.equal((await invoke('take_list', { shotId: target.id })).length, 1);
      await first.configureJobs({ timing: 'instant' });
      assert.deepEqual(errors, []);
    });
  }
});
