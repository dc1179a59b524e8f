// A job stays with the account that posted it, against the real `velmora serve` and the stand-in
// cloud in Debian's headless Chromium at the window's minimum size, in both languages: the
// director signs out of A while A's video is generating and signs in as B; the tasks page names A
// on the failed row, a retry under B is refused with the same words and posts nothing, and back on
// A the retry fetches the one job A paid for.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { newAccount, signedInAccount, signInOnPage, typeIntoSignInCard } from './account.mjs';
import { launchBrowser, pageErrors } from './browser.mjs';
import { atRoute, journeyPage, openRoute, UI_MS } from './journeyPage.mjs';
import { assertControlsUsable, inLanguage } from './layout.mjs';
import { startServices } from './processes.mjs';
import { makeEpisode, makeProject, makeShot, taskEnded } from './production.mjs';

const WORDS = {
  'zh-CN': { otherAccount: (email) => `这个任务是用账号 ${email} 提交的`, retry: '重试 ↻', done: '成功', signOut: '退出登录' },
  'en-US': {
    otherAccount: (email) => `This task's job was posted under ${email}`,
    retry: 'Retry ↻',
    done: 'Succeeded',
    signOut: 'Sign Out',
  },
};

let services;
let browser;
let page;
let invoke;
let errors;
let directorA;
let directorB;

const { shot, toastAfter, until } = journeyPage(() => page, 'jobAccount');
const balance = async (account) => (await services.cloud.addCredits(account.email, 0)).credits_balance;

/** The task's row as the native side lists it. */
const taskNow = async (id) => (await invoke('task_list', { limit: 100, offset: 0 })).find((t) => t.id === id);

/** Signs out on the settings page and in as `account` through the sign-in card, as a director would. */
async function switchTo(account, words) {
  await openRoute(page, '/settings');
  await page.getByRole('button', { name: words.signOut }).click();
  await atRoute(page, '/login');
  await typeIntoSignInCard(page, account);
  await page.waitForFunction(() => /^#\/(?!login)/.test(location.hash), null, { timeout: UI_MS });
}

before(async () => {
  services = await startServices();
  invoke = services.invoke;
  // Polls a moment apart, so that the switch is met soon (a setting the page never writes).
  services.storeSettings({ job_poll_delays_ms: '300,1000' });
  directorA = await signedInAccount(invoke, services.cloud, { prefix: 'director-a' });
  directorB = newAccount({ prefix: 'director-b' });
  await services.cloud.createUser({ ...directorB, credits: 100_000 });
  browser = await launchBrowser({ locale: 'zh-CN' });
  page = await browser.context.newPage();
  await page.setViewportSize({ width: 980, height: 640 });
  errors = pageErrors(page);
  await signInOnPage(page, services.appUrl, directorA);
});

after(async () => {
  await browser?.close();
  await services?.stop();
});

describe('a job stays with the account that posted it', () => {
  for (const lang of ['zh-CN', 'en-US']) {
    it(`in ${lang}: signed in as another account, the task names its own and waits for it`, async () => {
      const words = WORDS[lang];
      await inLanguage(page, lang);
      const project = await makeProject(invoke, { title: `Accounts ${lang}` });
      const target = await makeShot(invoke, (await makeEpisode(invoke, project.id)).id);
      await services.cloud.configureJobs({ timing: 'manual' });
      const [aBefore, bBefore] = [await balance(directorA), await balance(directorB)];
      const jobsBefore = (await services.cloud.jobs()).length;

      const taskId = await invoke('shot_generate', { shotId: target.id });
      await until(async () => (await taskNow(taskId))?.status === 'polling', 'the job to be posted and polled');
      await switchTo(directorB, words);

      const failed = await taskEnded(invoke, taskId, { timeout: UI_MS });
      assert.equal(failed.error_code, 'E_OTHER_ACCOUNT', `${failed.error_code}: ${failed.error_msg}`);
      assert.match(failed.error_msg, new RegExp(directorA.email.replace(/[.]/g, '\\.')));
      await openRoute(page, `/p/${project.id}/tasks`);
      const row = page.locator('main ul > li').filter({ hasText: words.otherAccount(directorA.email) });
      await row.waitFor({ timeout: UI_MS });
      // The error line is cut short by design (a press opens it whole); every other control must be usable.
      await assertControlsUsable(page, 'main button:not([aria-expanded])', `the tasks page in ${lang}`);
      await shot(`${lang}-other-account`);

      // Under B the retry is refused with the same words, and nothing is posted or charged.
      const told = await toastAfter(() => row.getByRole('button', { name: words.retry }).click(), words.otherAccount(directorA.email));
      assert.match(told, new RegExp(directorA.email.replace(/[.]/g, '\\.')));
      assert.equal((await taskNow(taskId)).status, 'failed');
      assert.equal((await services.cloud.jobs()).length, jobsBefore + 1, 'one job posted, under A');
      assert.equal(await balance(directorB), bBefore, 'B is charged nothing');

      // Back on A, the job made meanwhile is fetched by the retry: one job, one charge, one take.
      await switchTo(directorA, words);
      const [job] = (await services.cloud.jobs()).slice(-1);
      await services.cloud.post('/__dev/jobs/complete', { id: job.id });
      await openRoute(page, `/p/${project.id}/tasks`);
      await row.getByRole('button', { name: words.retry }).click();
      await page.locator('main ul > li').filter({ hasText: words.done }).first().waitFor({ timeout: UI_MS });
      const done = await taskEnded(invoke, taskId, { timeout: UI_MS });
      assert.equal(done.status, 'succeeded', `${done.error_code}: ${done.error_msg}`);
      assert.equal((await services.cloud.jobs()).length, jobsBefore + 1, 'the retry posted no second job');
      assert.equal((await invoke('take_list', { shotId: target.id })).length, 1);
      assert.equal(await balance(directorB), bBefore);
      assert.ok(job.credits > 0);
      assert.equal(aBefore - (await balance(directorA)), job.credits, 'A paid once for the job it posted');
      await services.cloud.configureJobs({ timing: 'instant' });
      assert.deepEqual(errors, []);
    });
  }
});
