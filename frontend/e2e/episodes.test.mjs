// Episodes as a new user writes them, against the real `velmora serve` and the stand-in cloud in
// Debian's headless Chromium: a first episode drafted by the language model through the AI
// episode dialog, edited and saved with the keyboard (also while the cloud is unreachable, when
// every AI action fails with its toast and the page stays usable, and with a second Ctrl+S
// while the first save is held), reviewed with the revision applied, and split into shots,
// landing on the shot board of that episode. Everything the page shows is read back through the
// commands.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { signedInAccount, signInOnPage } from './account.mjs';
import { launchBrowser, pageErrors } from './browser.mjs';
import { atRoute, journeyPage, openRoute, UI_MS } from './journeyPage.mjs';
import { startServices } from './processes.mjs';
import { makeAsset, makeProject } from './production.mjs';
import { doubleClick } from './presses.mjs';

let services;
let browser;
let page;
let invoke;
let project;
let errors;

const { shot, toastAfter, dialog } = journeyPage(() => page, 'episodes');
/** Runs `press`, then waits for an error toast that came after it. */
const failsAfter = (press) => toastAfter(press, '', { type: 'error', timeout: UI_MS });
const titleField = () => page.getByRole('textbox', { name: '集标题' });
const scriptField = () => page.locator('[data-episode-editor] textarea');
const stored = async () => (await invoke('episode_list', { projectId: project.id }))[0];
const confirm = async () => {
  const ask = page.getByRole('dialog').filter({ has: page.getByRole('button', { name: '确认' }) });
  await ask.getByRole('button', { name: '确认' }).click();
};

before(async () => {
  services = await startServices();
  invoke = services.invoke;
  const account = await signedInAccount(invoke, services.cloud);
  project = await makeProject(invoke, { title: '夜行列车' });
  await makeAsset(invoke, project.id, { name: '林夏', desc_prompt: '短发，灰色大衣的列车员' });
  await makeAsset(invoke, project.id, { kind: 'scene', name: '车厢', desc_prompt: '深夜的绿皮车厢' });
  browser = await launchBrowser();
  page = await browser.context.newPage();
  errors = pageErrors(page);
  await signInOnPage(page, services.appUrl, account);
});

after(async () => {
  await browser?.close();
  await services?.stop();
});

describe('episodes journey', () => {
  it('creates the first episode and drafts it with the AI episode dialog', async () => {
    await openRoute(page, `/p/${project.id}/episodes`);
    await page.getByText('还没有剧集，点击左下角新建').waitFor({ timeout: UI_MS });
    await doubleClick(page, page.getByRole('button', { name: '+ 新建一集' }));
    await page.getByRole('heading', { name: '第 1 集' }).waitFor({ timeout: UI_MS });
    await page.getByRole('button', { name: '+ 新建一集' }).and(page.locator(':enabled')).waitFor({ timeout: UI_MS });
    assert.equal((await invoke('episode_list', { projectId: project.id })).length, 1, 'a double click makes one episode');

    await page.getByRole('button', { name: 'AI 一键创建剧集 ✦' }).click();
    const draft = dialog('AI 一键创建剧集 ✦');
    await toastAfter(() => draft.getByRole('button', { name: '自动生成前情' }).click(), '暂无前情（可能是第 1 集）');
    await draft.getByRole('textbox', { name: '本集梗概' }).fill('林夏在末班车上发现一名乘客凭空消失。');
    await toastAfter(() => draft.getByRole('button', { name: '一键生成' }).click(), '已生成标题与剧本', { timeout: UI_MS });
    await draft.waitFor({ state: 'detached', timeout: UI_MS });
    await shot('drafted');

    const episode = await stored();
    assert.equal(episode.logline, '林夏在末班车上发现一名乘客凭空消失。');
    assert.equal(episode.status, 'scripted');
    assert.ok(episode.title && episode.script, 'the draft stored a title and a script');
    assert.equal(await titleField().inputValue(), episode.title);
    assert.ok((await scriptField().inputValue()).startsWith(episode.script.split('\n')[0]));
  });

  it('edits and saves with the keyboard while the cloud is unreachable; every AI action fails with its toast', async () => {
    await services.cloud.inject({ path: '*', drop: true, times: -1 });
    try {
      await scriptField().click();
      await page.keyboard.press('Control+End');
      await page.keyboard.type('\n场9 内景·车厢·夜\n');
      await page.locator('[data-asset-bar]').getByRole('button', { name: '林夏' }).click();
      await page.keyboard.type('：到站了。');
      await page.locator('[data-episode-editor] span', { hasText: '场9 内景·车厢·夜' }).first().waitFor({ timeout: UI_MS });
      await toastAfter(() => page.keyboard.press('Control+s'), '已保存');
      assert.ok((await stored()).script.endsWith('\n场9 内景·车厢·夜\n林夏：到站了。'));

      const review = dialog('AI 制片监理');
      await failsAfter(() => page.getByRole('button', { name: 'AI 制片监理' }).click());
      await review.locator('[data-review-state=failed]').waitFor({ timeout: UI_MS });
      await review.getByRole('button', { name: '忽略' }).click();
      await review.waitFor({ state: 'detached', timeout: UI_MS });

      await page.getByRole('button', { name: '剧本 → 分镜拆解' }).click();
      await failsAfter(confirm);
      await page.getByRole('button', { name: '剧本 → 分镜拆解' }).waitFor({ timeout: UI_MS });
      assert.match(await page.evaluate(() => location.hash), /\/episodes$/);
      assert.deepEqual(await invoke('shot_list', { episodeId: (await stored()).id }), []);

      await titleField().fill('末班车');
      await toastAfter(() => page.getByRole('button', { name: '保存', exact: true }).click(), '已保存');
      assert.equal((await stored()).title, '末班车');
    } finally {
      await services.cloud.clearFaults();
    }
  });

  it('a second Ctrl+S while the first save is held stores what was typed since before "已保存" is told', async () => {
    let reached;
    const sent = new Promise((resolve) => (reached = resolve));
    let release;
    const held = new Promise((resolve) => (release = resolve));
    await page.route(
      '**/ipc/episode_update',
      async (route) => {
        reached();
        await held;
        await route.continue();
      },
      { times: 1 },
    );
    await toastAfter(async () => {
      await scriptField().click();
      await page.keyboard.press('Control+End');
      await page.keyboard.type('\n第一次保存');
      await page.keyboard.press('Control+s');
      await sent;
      await page.keyboard.type('\n保存中写的');
      await page.keyboard.press('Control+s');
      release();
    }, '已保存');
    assert.ok((await stored()).script.endsWith('\n第一次保存\n保存中写的'), 'the typing made during the held save is stored');
    assert.equal(await scriptField().inputValue(), (await stored()).script);
  });

  it('reviews the stored script and applies the revision', async () => {
    await page.getByRole('button', { name: 'AI 制片监理' }).click();
    const review = dialog('AI 制片监理');
    await review.locator('[data-review-issue]').first().waitFor({ timeout: UI_MS });
    await shot('review');
    await toastAfter(() => review.getByRole('button', { name: '一键采纳修改' }).click(), '已采纳修订，请检查并保存');
    await review.waitFor({ state: 'detached', timeout: UI_MS });
    // The stand-in's revision is the script it was given: what is stored.
    assert.equal(await scriptField().inputValue(), (await stored()).script);
  });

  it('splits the script into shots and opens the shot board on the episode', async () => {
    const episode = await stored();
    await page.getByRole('button', { name: '剧本 → 分镜拆解' }).click();
    await toastAfter(confirm, /已拆出 \d+ 个分镜/, { timeout: UI_MS });
    await atRoute(page, `/p/${project.id}/shots?ep=${episode.id}`);
    const shots = await invoke('shot_list', { episodeId: episode.id });
    assert.ok(shots.length > 0, 'the split stored shots');
    assert.equal((await stored()).shot_count, shots.length);
    assert.deepEqual(errors, []);
  });
});
