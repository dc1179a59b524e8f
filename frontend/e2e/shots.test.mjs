// The shot board as a new user works it, against the real `velmora serve` and the stand-in cloud
// in Debian's headless Chromium: assets picked with @mentions, the composed prompt, a take for
// one shot and then for the whole episode (a running shot is not charged twice), the takes
// played, one saved through the save panel, one selected per shot, and a generation queued
// while the cloud is unreachable failing later through the task listener; then a long episode
// made shot by shot with the board's own buttons, which stay usable at every size and language.
// What the screen shows is read back through the commands.
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { signedInAccount, signInOnPage } from './account.mjs';
import { launchBrowser, pageErrors } from './browser.mjs';
import { journeyPage, openRoute, UI_MS } from './journeyPage.mjs';
import { shownMark, shownSince, toastSince } from './shown.mjs';
import { answerDialogs } from './dialogs.mjs';
import { startServices } from './processes.mjs';
import { videoPlays } from './window/checks.mjs';
import { makeAsset, makeEpisode, makeProject, makeShot, taskEnded } from './production.mjs';
import { assertControlsUsable, atEverySizeAndLanguage } from './layout.mjs';
import { doubleClick } from './presses.mjs';

let services;
let browser;
let page;
let dialogs;
let invoke;
let project;
let episode;
let shots;
let lin;
let saveDir;
let errors;

const { shot: picture, toastAfter, until } = journeyPage(() => page, 'shots');
const card = (id) => page.locator(`[data-shot-card="${id}"]`);
const editor = () => page.locator('[data-shot-editor]');
const stored = async (id) => (await invoke('shot_list', { episodeId: episode.id })).find((s) => s.id === id);
const statusIs = (id, status, timeout = UI_MS) => card(id).and(page.locator(`[data-status="${status}"]`)).waitFor({ timeout });

before(async () => {
  services = await startServices();
  invoke = services.invoke;
  const account = await signedInAccount(invoke, services.cloud);
  project = await makeProject(invoke, { title: '夜行列车' });
  episode = await makeEpisode(invoke, project.id, '夜车');
  shots = [];
  for (const action of ['列车驶过雪桥', '车厢里灯光闪烁', '站台空无一人']) shots.push(await makeShot(invoke, episode.id, { action_prompt: action }));
  lin = await makeAsset(invoke, project.id, { name: '林夏' });
  await makeAsset(invoke, project.id, { kind: 'scene', name: '雪夜站台', desc_prompt: '积雪的站台，昏黄路灯' });
  saveDir = mkdtempSync(join(tmpdir(), 'velmora-shots-save-'));
  browser = await launchBrowser();
  page = await browser.context.newPage();
  errors = pageErrors(page);
  dialogs = await answerDialogs(page);
  await signInOnPage(page, services.appUrl, account);
});

after(async () => {
  await browser?.close();
  await services?.stop();
  if (saveDir) rmSync(saveDir, { recursive: true, force: true });
});

describe('shots journey', () => {
  it('picks assets with @mentions and shows the composed prompt', async () => {
    await openRoute(page, `/p/${project.id}/shots?ep=${episode.id}`);
    await card(shots[2].id).waitFor({ timeout: UI_MS });
    await page.getByText('3 镜 · 预计全集 6s').waitFor({ timeout: UI_MS });

    const action = editor().locator('[data-shot-action]');
    await action.click();
    await action.press('End');
    await editor().locator(`[data-asset-tile="${lin.id}"]`).click();
    await until(async () => (await stored(shots[0].id)).assets.some((a) => a.asset_id === lin.id), 'the pick to be stored');
    assert.equal((await stored(shots[0].id)).action_prompt, `列车驶过雪桥@${lin.id} 林夏 `);
    await editor().locator('[data-segment="character"]').filter({ hasText: '林夏' }).waitFor({ timeout: UI_MS });
    await card(shots[0].id).getByText('林夏', { exact: true }).waitFor({ timeout: UI_MS });
    await picture('composed');
  });

  it('generates one shot, then the whole episode without charging the running shot again', async () => {
    await services.cloud.configureJobs({ timing: 'manual' });
    await toastAfter(() => editor().getByRole('button', { name: '生成本镜' }).click(), '已入队…');
    await statusIs(shots[0].id, 'generating', UI_MS);
    await until(async () => (await services.cloud.jobs()).length === 1, 'the first job at the stand-in', UI_MS);

    await page.getByRole('button', { name: '一键创建整集' }).click();
    const confirm = page.getByRole('dialog');
    await confirm.getByText('本集有 2 个待生成分镜。', { exact: false }).waitFor({ timeout: UI_MS });
    await toastAfter(() => confirm.getByRole('button', { name: '开始生成' }).click(), '已提交 2 个分镜生成任务');

    // The queue runs one job at a time; the stand-in holds each until it is told to finish it.
    await until(
      async () => {
        for (const job of await services.cloud.jobs()) {
          if (job.status === 'running') await services.cloud.post('/__dev/jobs/complete', { id: job.id });
        }
        return (await invoke('shot_list', { episodeId: episode.id })).every((s) => s.take_count > 0);
      },
      'a take for every shot',
      UI_MS,
    );
    await services.cloud.configureJobs({ timing: 'instant' });
    for (const s of shots) await statusIs(s.id, 'done');
    const tasks = await invoke('task_list', { limit: 100, offset: 0 });
    for (const s of shots) assert.equal(tasks.filter((t) => t.target_id === s.id).length, 1, `shot ${s.shot_no} was generated once`);
    assert.equal((await services.cloud.jobs()).length, 3, 'the cloud made three videos');
    await picture('generated');
  });

  it('plays the takes, saves one through the save panel and selects one per shot', async () => {
    await card(shots[1].id).click();
    const take = editor().locator('[data-take]').first();
    await take.getByText('Take 1').waitFor({ timeout: UI_MS });
    const played = await videoPlays('[data-shot-editor] [data-take] video').run(page);
    assert.ok(played.advanced > 0, 'the take plays');

    const dest = join(saveDir, 'C02_take1.mp4');
    dialogs.save(dest);
    await toastAfter(() => take.getByRole('button', { name: '下载视频' }).click(), '已保存视频');
    assert.deepEqual(dialogs.callsOf('dialog_save').at(-1).defaultPath, 'C02_take1.mp4');
    assert.ok(statSync(dest).size > 0, 'the saved file holds the video');

    await take.getByRole('button', { name: '选用条 ◉' }).click();
    await statusIs(shots[1].id, 'review', UI_MS);
    assert.equal((await stored(shots[1].id)).selected_take_id, null);
    await take.getByRole('button', { name: '标记选用' }).click();
    await statusIs(shots[1].id, 'done', UI_MS);
    for (const s of shots) assert.ok((await stored(s.id)).selected_take_id, `shot ${s.shot_no} has its take`);
    await picture('takes');
  });

  it('queues a generation while the cloud is unreachable and reports its failure later', async () => {
    await invoke('settings_set', { key: 'server_base_url', value: 'http://127.0.0.1:9/api' });
    await page.getByRole('button', { name: '+ 新建分镜' }).click();
    const created = await until(async () => (await invoke('shot_list', { episodeId: episode.id })).length === 4, 'the new shot').then(
      async () => (await invoke('shot_list', { episodeId: episode.id })).at(-1),
    );
    const createdEditor = page.locator(`[data-shot-editor="${created.id}"]`);
    await createdEditor.locator('[data-shot-action]').fill('雪停了，列车远去');
    await createdEditor.locator('[data-shot-dialogue]').click();
    await until(async () => (await stored(created.id)).action_prompt === '雪停了，列车远去', 'the action to be stored');
    // Its failure is told after the press; "queued" only where the answer came first, never after
    // the failure (an unreachable address fails the task at once).
    const pressed = await shownMark(page);
    await editor().getByRole('button', { name: '生成本镜' }).click();
    await toastSince(page, pressed, '生成失败', { timeout: UI_MS });
    await statusIs(created.id, 'none', UI_MS);
    const told = (await shownSince(page, pressed)).filter((e) => e.role === 'status').map((e) => e.text);
    const failedAt = told.findIndex((text) => text.includes('生成失败'));
    assert.ok(!told.slice(failedAt).some((text) => text.includes('已入队')), `told after the failure: ${JSON.stringify(told)}`);
    const [task] = await invoke('task_list', { limit: 100, offset: 0 }).then((tasks) => tasks.filter((t) => t.target_id === created.id));
    assert.equal((await taskEnded(invoke, task.id)).status, 'failed');
    await invoke('settings_set', { key: 'server_base_url', value: services.cloud.apiBase });
    await picture('offline');
    assert.deepEqual(errors, []);
  });

  it('makes 30 shots with its own button and one more with AI, one shot per double click, the buttons usable throughout', async () => {
    const long = await makeEpisode(invoke, project.id, '长夜');
    const count = async () => (await invoke('shot_list', { episodeId: long.id })).length;
    const column = 'aside button';
    await page.setViewportSize({ width: 1440, height: 900 });
    // The board reads the episode of its address when it opens.
    await openRoute(page, `/p/${project.id}/shots?ep=${long.id}`);
    await page.reload();
    await page.getByText('0 镜 · 预计全集 0s').waitFor({ timeout: UI_MS });
    const newShot = page.getByRole('button', { name: '+ 新建分镜' });
    await doubleClick(page, newShot);
    await until(async () => (await count()) === 1 && (await newShot.isEnabled()), 'the first shot');
    assert.equal(await count(), 1, 'a double click makes one shot');
    for (let made = 2; made <= 30; made += 1) {
      await newShot.click();
      await until(async () => (await count()) === made, `shot ${made}`);
      if (made === 9 || made === 30) {
        const newest = (await invoke('shot_list', { episodeId: long.id })).at(-1);
        await page.locator(`[data-shot-editor="${newest.id}"]`).waitFor({ timeout: UI_MS });
        await assertControlsUsable(page, column, `the shot column with ${made} shots`, '[data-shot-card]');
      }
    }

    // The keyboard reaches a card's delete button, which shows while it has the focus.
    const last = (await invoke('shot_list', { episodeId: long.id })).at(-1);
    await card(last.id).focus();
    await page.keyboard.press('Tab');
    const focused = await page.evaluate(() => ({
      name: document.activeElement?.getAttribute('aria-label'),
      inCard: document.activeElement?.closest('[data-shot-card]')?.getAttribute('data-shot-card'),
      opacity: getComputedStyle(document.activeElement).opacity,
    }));
    assert.deepEqual(focused, { name: '删除分镜', inCard: last.id, opacity: '1' });

    const aiContinue = page.getByRole('button', { name: 'AI 续写' });
    await toastAfter(() => doubleClick(page, aiContinue), '已续写下一镜');
    await aiContinue.waitFor({ timeout: UI_MS });
    await until(() => aiContinue.isEnabled(), 'the continuation to end');
    const shots = await invoke('shot_list', { episodeId: long.id });
    assert.equal(shots.length, 31, 'a double click continues with one shot');
    assert.ok(shots[30].action_prompt.trim(), 'the continued shot has its action');
    await page.locator(`[data-shot-editor="${shots[30].id}"]`).waitFor({ timeout: UI_MS });
    await picture('long-episode');

    await atEverySizeAndLanguage(page, async ({ lang, width, height }) => {
      await editor().waitFor({ timeout: UI_MS });
      await assertControlsUsable(page, `${column}, [data-shot-editor] button`, `the shot board at ${width}×${height} in ${lang}`, '[data-shot-card]');
      await picture(`layout-${lang}-${width}`);
    });
    assert.deepEqual(errors, []);
  });
});
