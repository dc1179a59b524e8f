// The projects journey as a new user takes it, against a real `velmora serve` and a real
// velmora-devcloud in Debian's headless Chromium (offline but for this machine): sign up,
// create a project with genre, logline and style, find it on the home page, open it and its
// six sections, follow generated tasks on the tasks page (cancel a queued one, retry a failed
// one), export the project as a package and import it again under a fresh data directory.
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { newAccount, signInOnPage } from './account.mjs';
import { artifactsDir, launchBrowser, pageErrors } from './browser.mjs';
import { atRoute, journeyPage, openRoute, UI_MS } from './journeyPage.mjs';
import { answerDialogs } from './dialogs.mjs';
import { startServices } from './processes.mjs';
import { makeEpisode, makeProject, makeShot, taskEnded } from './production.mjs';
import { assertControlsUsable, atEverySizeAndLanguage, textFaults } from './layout.mjs';
import { doubleClick } from './presses.mjs';

const account = newAccount({ prefix: 'projects', nickname: '星澜 Director' });
const title = '夜航西站 · Night Train to the West Station, a title long enough to need two lines';
const logline = '一列夜车穿过雪桥，天亮时少了一个人。';

let services;
let browser;
let otherBrowser;
let page;
let dialogs;
let errors;
let packageDir;
const made = {};

const hash = () => new URL(page.url()).hash;
const { shot, toastAfter } = journeyPage(() => page, 'projects');
const card = (text) => page.locator('li').filter({ has: page.getByRole('heading', { name: text }) });

before(async () => {
  services = await startServices();
  browser = await launchBrowser({ locale: 'zh-CN' });
  page = await browser.context.newPage();
  errors = pageErrors(page);
  dialogs = await answerDialogs(page);
  packageDir = mkdtempSync(join(tmpdir(), 'velmora-pkg-'));
});

after(async () => {
  await otherBrowser?.close();
  await browser?.close();
  await services?.stop();
  if (packageDir) rmSync(packageDir, { recursive: true, force: true });
});

describe('projects journey', () => {
  it('signs a new user up and shows the empty home with the account', async () => {
    await page.goto(services.appUrl);
    await page.getByRole('button', { name: '注册', exact: true }).click();
    const form = page.locator('[data-mode]');
    await form.locator('input[name=email]').fill(account.email);
    await form.locator('input[name=nickname]').fill(account.nickname);
    await form.locator('input[name=password]').fill(account.password);
    await page.getByRole('button', { name: '注 册' }).click();
    await atRoute(page, '/');
    await page.getByRole('heading', { name: '我的剧组' }).waitFor();
    await page.getByText(account.nickname).waitFor();
    assert.equal(await page.locator('li h3').count(), 0);
    // A video costs more than the sign-up gift.
    await services.cloud.setCredits(account.email, 100_000);
  });

  it('creates a project with a genre, a logline and a style, and opens it', async () => {
    await page.getByRole('button', { name: '+ 新建项目' }).click();
    const dialog = page.getByRole('dialog');
    await dialog.getByPlaceholder('如：夜航西站').fill(title);
    await dialog.getByRole('button', { name: '悬疑' }).click();
    await dialog.getByRole('textbox', { name: '一句话梗概' }).fill(logline);
    await dialog.getByRole('button', { name: /16:9/ }).click();
    // The catalogue comes from the stand-in; a tile whose picture the page may not load shows its name.
    await dialog.getByRole('button', { name: /水墨国风/ }).click();
    await dialog.getByText('chinese ink wash painting, rice paper texture').waitFor();
    await shot('new-project');
    await toastAfter(() => doubleClick(page, dialog.getByRole('button', { name: '创建' })), `已创建「${title}」`);
    await page.waitForFunction(() => /^#\/p\/[^/]+$/.test(location.hash), null, { timeout: UI_MS });
    made.projectId = hash().slice('#/p/'.length);
    assert.equal((await services.invoke('project_list', { includeArchived: true })).length, 1, 'a double click makes one project');
    const stored = await services.invoke('project_get', { id: made.projectId });
    assert.deepEqual(
      { title: stored.title, genre: stored.genre, logline: stored.logline, aspect: stored.aspect_ratio, style: stored.style_prompt },
      { title, genre: '悬疑', logline, aspect: '16:9', style: 'chinese ink wash painting, rice paper texture' },
    );
  });

  it('shows the six sections and the style bible, and the project on the home page', async () => {
    const links = page.getByRole('navigation').getByRole('link');
    await links.nth(5).waitFor();
    assert.deepEqual(await links.allTextContents(), ['01工作台', '02公共素材库', '03剧集与剧本', '04分镜工作台', '05剪辑中心', '06任务中心']);
    await page.getByText('STYLE BIBLE').waitFor();
    await shot('project');
    await page.getByTitle('返回项目列表').click();
    await atRoute(page, '/');
    await card(title).getByText('16:9 · 悬疑').waitFor();
    await card(title).getByText(logline).waitFor();
    await card(title).getByText('0 集 · 0 素材').waitFor();
    await shot('home');
    await atEverySizeAndLanguage(page, async ({ lang, width, height }) => {
      await page.locator('li h3').first().waitFor({ timeout: UI_MS });
      await assertControlsUsable(page, 'button', `the home at ${width}×${height} in ${lang}`, 'li');
    });
    await card(title).getByRole('button', { name: new RegExp(logline) }).click();
    await atRoute(page, `/p/${made.projectId}`);
  });

  it('makes one episode per double click on the workbench tile and opens it on the shot board', async () => {
    await doubleClick(page, page.getByRole('button', { name: /创建剧集与剧本/ }));
    await page.waitForFunction(() => /\/shots\?ep=/.test(location.hash), null, { timeout: UI_MS });
    await page.getByText('0 镜 · 预计全集 0s').waitFor({ timeout: UI_MS });
    assert.equal((await services.invoke('episode_list', { projectId: made.projectId })).length, 1, 'a double click makes one episode');
  });

  it('follows a generated task on the tasks page', async () => {
    const episode = await makeEpisode(services.invoke, made.projectId);
    made.shot = await makeShot(services.invoke, episode.id);
    await page.getByRole('navigation').getByRole('link', { name: /^06/ }).click();
    await page.getByText('暂无任务').waitFor();
    const taskId = await services.invoke('shot_generate', { shotId: made.shot.id });
    await taskEnded(services.invoke, taskId, { timeout: UI_MS });
    await page.locator('main ul > li').filter({ hasText: '成功' }).filter({ hasText: '视频生成' }).waitFor({ timeout: UI_MS });
    await shot('tasks-succeeded');
  });

  it('cancels a queued task and retries a failed one', async () => {
    // One job at a time, and the stand-in holds it: the next task waits in the queue.
    await services.invoke('settings_set', { key: 'concurrency', value: '1' });
    await services.cloud.configureJobs({ timing: 'manual' });
    // The pointer is away from the list, so the new tasks take their places at once.
    await page.mouse.move(0, 0);
    const running = await services.invoke('shot_generate', { shotId: made.shot.id });
    const waiting = await services.invoke('shot_generate', { shotId: made.shot.id });
    const queuedRow = page.locator('main ul > li').filter({ hasText: '排队中' });
    await queuedRow.waitFor({ timeout: UI_MS });
    // A row that just took its place takes no press for half a second; a person's eye needs longer.
    await new Promise((r) => setTimeout(r, 600));
    await queuedRow.getByRole('button', { name: '取消' }).click({ timeout: UI_MS });
    await page.locator('main ul > li').filter({ hasText: '已取消' }).waitFor({ timeout: UI_MS });
    assert.equal((await taskEnded(services.invoke, waiting)).status, 'canceled');

    // The held job fails; trying it again succeeds.
    const job = (await services.cloud.jobs()).at(-1);
    await services.cloud.post('/__dev/jobs/fail', { id: job.id, error_code: 'E_SERVER', error_msg: 'no video url' });
    const failed = await taskEnded(services.invoke, running, { timeout: UI_MS });
    assert.equal(failed.status, 'failed');
    await services.cloud.configureJobs({ timing: 'instant' });
    const failedRow = page.locator('main ul > li').filter({ hasText: `${failed.error_code}: ${failed.error_msg}` });
    await failedRow.waitFor({ timeout: UI_MS });
    await shot('tasks-failed');
    await failedRow.getByRole('button', { name: '重试 ↻' }).click();
    // Until the retry lands the task still reads as failed, which would end the wait below at once.
    await failedRow.waitFor({ state: 'detached', timeout: UI_MS });
    assert.equal((await taskEnded(services.invoke, running, { timeout: UI_MS })).status, 'succeeded');
  });

  it('exports the project as a package from its card', async () => {
    await page.getByTitle('返回项目列表').click();
    await atRoute(page, '/');
    const destFile = join(packageDir, 'night-train.vmpkg');
    dialogs.save(destFile);
    await card(title).hover();
    await toastAfter(() => card(title).getByRole('button', { name: '打包导出 .vmpkg' }).click(), '已导出（');
    assert.equal(dialogs.callsOf('dialog_save').at(-1).filters[0].name, 'Velmora Package');
    assert.ok(statSync(destFile).size > 0);
    assert.equal(hash(), '#/');
    made.packageFile = destFile;
  });

  it('imports the package under a fresh data directory', async () => {
    const fresh = await services.startAnotherApp();
    // A browser of its own, as on another machine: both servers would set the same cookie.
    otherBrowser = await launchBrowser({ locale: 'zh-CN' });
    const other = await otherBrowser.context.newPage();
    const otherErrors = pageErrors(other);
    const otherDialogs = await answerDialogs(other);
    await signInOnPage(other, fresh.url, account);
    await other.getByRole('heading', { name: '我的剧组' }).waitFor();
    otherDialogs.open(made.packageFile);
    const { toastAfter: toastInOther } = journeyPage(() => other, 'projects');
    await toastInOther(() => other.getByRole('button', { name: '导入 .vmpkg' }).click(), `已导入「${title}」`);
    const imported = other.locator('li').filter({ has: other.getByRole('heading', { name: title }) });
    await imported.getByText('2 集 · 0 素材').waitFor({ timeout: UI_MS });
    // The generated take came along: the card's cover is its last frame.
    await imported.locator('img[src^="data:image/png;base64,"]').waitFor({ timeout: UI_MS });
    assert.equal(new URL(other.url()).hash, '#/');
    await other.screenshot({ path: join(artifactsDir(), 'projects-imported.png') });
    assert.deepEqual(otherErrors, []);
    await otherBrowser.close();
    otherBrowser = undefined;
  });

  it('keeps long unbroken stored words inside their boxes at the minimum window size', async () => {
    const word = (part) => part.repeat(12);
    const long = await makeProject(services.invoke, { title: word('Nightfall'), genre: word('Cyberpunk') });
    await page.setViewportSize({ width: 980, height: 640 });
    await openRoute(page, '/');
    await page.reload();
    await card(long.title).waitFor({ timeout: UI_MS });
    assert.deepEqual(await textFaults(page, 'li h3, li [title*="Cyberpunk"]'), [], 'the home card');
    await openRoute(page, `/p/${long.id}`);
    await page.getByRole('heading', { name: long.title }).waitFor({ timeout: UI_MS });
    assert.deepEqual(await textFaults(page, `main h1, [title="${long.genre}"]`), [], 'the workbench header');
    await shot('long-words');
    await page.setViewportSize({ width: 1280, height: 820 });
    await openRoute(page, '/');
  });

  it('keeps working with the stand-in unreachable, telling the AI refine why it failed', async () => {
    await services.invoke('settings_set', { key: 'server_base_url', value: 'http://127.0.0.1:9/api' });
    await page.getByRole('button', { name: '+ 新建项目' }).click();
    const dialog = page.getByRole('dialog');
    await dialog.getByPlaceholder('如：夜航西站').fill('离线片');
    await dialog.getByRole('textbox', { name: '一句话梗概' }).fill('没有网络的一天');
    await toastAfter(() => dialog.getByRole('button', { name: 'AI 优化' }).click(), '网络不可用');
    await toastAfter(() => dialog.getByRole('button', { name: '创建' }).click(), '已创建「离线片」');
    await page.getByTitle('返回项目列表').click();
    await card('离线片').waitFor({ timeout: UI_MS });
    // The local take's cover still shows.
    await card(title).locator('img[src^="data:image/png;base64,"]').waitFor({ timeout: UI_MS });
    await shot('offline');
    assert.deepEqual(errors, []);
  });
});
