// What the director typed is what is stored, generated and kept, against the real `velmora serve`
// and the stand-in cloud in Debian's headless Chromium: a generation pressed right after typing,
// a tab closed right after typing, a restart of the server under unsaved texts, a text kept by
// the page that meets a newer stored one, and saves over texts another writer changed.
// What was stored is read back through the commands and, for queued generations, from the
// database the server writes.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { signedInAccount, signInOnPage } from './account.mjs';
import { launchBrowser } from './browser.mjs';
import { openIpc } from './ipc.mjs';
import { assetCard, comeBack, journeyPage, openRoute as go, showsText, UI_MS } from './journeyPage.mjs';
import { makeAsset, makeEpisode, makeProject, makeShot } from './production.mjs';
import { startServices } from './processes.mjs';
import { anotherTab } from './tabs.mjs';

const GENERATE_TRIES = 50;
const CLOSE_TRIES = 20;
// How long a closed tab's save may take to land before its text counts as lost.
const LANDED_MS = 5000;

let services;
let browser;
let page;
let invoke;
let project;
let episode;
let account;

const { until } = journeyPage(() => page, 'stored-texts');
const shotBoard = (ep = episode) => `/p/${project.id}/shots?ep=${ep.id}`;
const storedShot = async (id, episodeId = episode.id) => (await invoke('shot_list', { episodeId })).find((s) => s.id === id);
const editorOf = (target) => target.locator('[data-shot-editor]');
const actionOf = (target) => editorOf(target).locator('[data-shot-action]');
const pause = (ms) => new Promise((r) => setTimeout(r, ms));
const storedEpisode = async () => invoke('episode_get', { id: episode.id });
const scriptOf = (target) => target.locator('[data-episode-editor] textarea');
const descOf = (target) => target.locator('textarea[name=desc]');
const question = (target, text) => target.getByRole('dialog').filter({ hasText: text });
/** Types at the end of a field. */
async function typeAtEnd(target, field, words) {
  await field.click();
  await target.keyboard.press('Control+End');
  await target.keyboard.type(words);
}

/** The prompt each shot's newest generation was queued with, as the server stored it. */
function queuedPrompts() {
  const rows = execFileSync('sqlite3', ['-json', join(services.appDataDir, 'velmora.db'), 'SELECT target_id, request FROM gen_task ORDER BY created_at'], {
    encoding: 'utf8',
  });
  const prompts = new Map();
  for (const row of rows.trim() === '' ? [] : JSON.parse(rows)) prompts.set(row.target_id, JSON.parse(row.request).prompt);
  return prompts;
}

before(async () => {
  services = await startServices();
  invoke = services.invoke;
  account = await signedInAccount(invoke, services.cloud, { credits: 1_000_000 });
  project = await makeProject(invoke, { title: '夜行列车' });
  episode = await makeEpisode(invoke, project.id, '夜车');
  browser = await launchBrowser();
  page = await browser.context.newPage();
  await signInOnPage(page, services.appUrl, account);
});

after(async () => {
  await browser?.close();
  await services?.stop();
});

describe('stored texts', () => {
  it(`a generation pressed at once after typing is queued with the typed words, ${GENERATE_TRIES} of ${GENERATE_TRIES}`, async () => {
    // The stand-in holds the first job: the rest wait in the queue, so nothing is rendered meanwhile.
    await services.cloud.configureJobs({ timing: 'manual' });
    const board = await makeEpisode(invoke, project.id, '连发');
    const shots = [];
    for (let i = 0; i < GENERATE_TRIES; i += 1) shots.push(await makeShot(invoke, board.id, { action_prompt: `站台${i}` }));
    await go(page, shotBoard(board));
    const words = new Map();
    for (const [i, shot] of shots.entries()) {
      // Cards are drawn as they come into view: the one after the open shot is among them.
      const card = page.locator(`[data-shot-card="${shot.id}"]`);
      await until(async () => (await card.count()) > 0, `the card of shot ${i + 1} of ${shots.length} to be drawn`);
      await card.click();
      await editorOf(page).and(page.locator(`[data-shot-editor="${shot.id}"]`)).waitFor({ timeout: UI_MS });
      const action = actionOf(page);
      await action.click();
      await page.keyboard.press('Control+End');
      const word = `，雪落第${i}回`;
      words.set(shot.id, word);
      await page.keyboard.type(word);
      const generate = editorOf(page).getByRole('button', { name: '生成本镜' });
      // By the mouse, or by the keyboard from the button (the field is left as focus moves).
      if (i % 2 === 0) await generate.click();
      else {
        await generate.focus();
        await page.keyboard.press('Enter');
      }
      await page.locator(`[data-shot-card="${shot.id}"][data-status="generating"]`).waitFor({ timeout: UI_MS });
    }
    await until(() => queuedPrompts().size >= shots.length, 'every generation to be queued');
    const prompts = queuedPrompts();
    const without = shots.filter((shot) => !prompts.get(shot.id).includes(words.get(shot.id)));
    assert.equal(without.length, 0, `${without.length} of ${shots.length} generations were queued without the typed words`);
  });

  it(`closing the tab right after typing loses no character, ${CLOSE_TRIES} of ${CLOSE_TRIES}`, async () => {
    const shot = await makeShot(invoke, episode.id, { action_prompt: '列车驶过雪桥' });
    let lost = 0;
    for (let i = 0; i < CLOSE_TRIES; i += 1) {
      const tab = await anotherTab(page, services.appOrigin, shotBoard());
      await tab.locator(`[data-shot-card="${shot.id}"]`).click();
      await actionOf(tab).click();
      await tab.keyboard.press('Control+End');
      const word = `，第${i}站`;
      await tab.keyboard.type(word);
      await tab.close({ runBeforeUnload: false });
      const end = Date.now() + LANDED_MS;
      while (!(await storedShot(shot.id)).action_prompt.endsWith(word) && Date.now() < end) await pause(50);
      if (!(await storedShot(shot.id)).action_prompt.endsWith(word)) {
        lost += 1;
        // The next try types onto what is stored.
        await invoke('shot_update', { id: shot.id, patch: { action_prompt: `列车驶过雪桥${i}` } });
      }
    }
    assert.equal(lost, 0, `${lost} of ${CLOSE_TRIES} closes lost the last words`);
  });

  it('a restart keeps an unsaved script, asset description and shot text, and the new address in each tab brings them back', async () => {
    const lin = await makeAsset(invoke, project.id, { name: '林夏', desc_prompt: '灰色大衣的列车员' });
    const shot = await makeShot(invoke, episode.id, { action_prompt: '雪夜站台' });
    const screens = [
      {
        name: 'script',
        route: `/p/${project.id}/episodes`,
        async type(tab) {
          await typeAtEnd(tab, scriptOf(tab), '\n场9 重启前');
        },
        async reopen(tab) {
          await tab.locator('[data-episode-editor]').waitFor({ timeout: UI_MS });
          return scriptOf(tab).inputValue();
        },
        typed: '\n场9 重启前',
      },
      {
        name: 'asset description',
        route: `/p/${project.id}/assets`,
        async type(tab) {
          await assetCard(tab, '林夏').click();
          await typeAtEnd(tab, descOf(tab), '，重启前');
        },
        async reopen(tab) {
          await assetCard(tab, '林夏').click();
          return descOf(tab).inputValue();
        },
        typed: '，重启前',
      },
      {
        name: 'shot action',
        route: shotBoard(),
        async type(tab) {
          await tab.locator(`[data-shot-card="${shot.id}"]`).click();
          await typeAtEnd(tab, actionOf(tab), '，重启前');
        },
        async reopen(tab) {
          await tab.locator(`[data-shot-card="${shot.id}"]`).click();
          return actionOf(tab).inputValue();
        },
        typed: '，重启前',
      },
    ];
    const tabs = [];
    try {
      for (const screen of screens) {
        const tab = await anotherTab(page, services.appOrigin, screen.route);
        tabs.push(tab);
        // Leaving a screen with unsaved texts asks first; the director leaves.
        tab.on('dialog', (dialog) => dialog.accept());
        await screen.type(tab);
      }
      const address = await services.restartApp();
      const { origin, searchParams } = new URL(address);
      invoke = await openIpc(origin, searchParams.get('token'));
      services.appUrl = address;
      // The journey's own tab opens the new address too.
      await page.goto(address);
      await showsText(page, '夜行列车');
      for (const [i, screen] of screens.entries()) {
        const tab = tabs[i];
        await tab.goto(address);
        await showsText(tab, '夜行列车');
        await go(tab, screen.route);
        const shown = await screen.reopen(tab);
        assert.ok(shown.endsWith(screen.typed), `the ${screen.name} came back after the restart (shows "${shown.slice(-20)}")`);
      }
      assert.equal((await invoke('asset_get', { id: lin.id })).desc_prompt, '灰色大衣的列车员', 'the unsaved description was not stored unasked');
    } finally {
      for (const tab of tabs) await tab.close({ runBeforeUnload: false });
    }
  });

  it('a kept text never replaces a newer stored one: both are shown and the director chooses', async () => {
    const shot = await makeShot(invoke, episode.id, { action_prompt: '旧的动作' });
    await go(page, shotBoard());
    await page.reload();
    await page.locator(`[data-shot-card="${shot.id}"]`).click();
    await typeAtEnd(page, actionOf(page), '，我的补充');
    // An agent stores another action while the field still holds the typing; the page reads it.
    await invoke('shot_update', { id: shot.id, patch: { action_prompt: '代理写的动作' } });
    await comeBack(page);
    await page.reload();
    await page.locator(`[data-shot-card="${shot.id}"]`).click();
    const choice = question(page, '上次未能保存的「动作描述」回来了');
    await choice.waitFor({ timeout: UI_MS });
    assert.equal(await choice.locator('[data-text-choice=mine]').inputValue(), '旧的动作，我的补充');
    assert.equal(await choice.locator('[data-text-choice=stored]').inputValue(), '代理写的动作');
    assert.equal((await storedShot(shot.id)).action_prompt, '代理写的动作', 'nothing was stored before the choice');
    await choice.getByRole('button', { name: '保留我的' }).click();
    await until(async () => (await actionOf(page).inputValue()) === '旧的动作，我的补充', 'the kept text to show');
    await page.locator('[data-shot-editor] header > span').first().click();
    await until(async () => (await storedShot(shot.id)).action_prompt === '旧的动作，我的补充', 'the chosen text to be stored');
  });

  const elsewhere = [
    {
      editor: 'the shot action',
      async open() {
        const shot = await makeShot(invoke, episode.id, { action_prompt: '列车进站' });
        await go(page, shotBoard());
        // The board reads the shot made behind its back.
        await page.reload();
        await page.locator(`[data-shot-card="${shot.id}"]`).click();
        return { field: actionOf(page), stored: async () => (await storedShot(shot.id)).action_prompt, writeElsewhere: (text) => invoke('shot_update', { id: shot.id, patch: { action_prompt: text } }) };
      },
      name: '动作描述',
      save: () => page.locator('[data-shot-editor] header > span').first().click(),
      choose: ['保留我的'],
      kept: 'mine',
    },
    {
      editor: 'the script',
      async open() {
        await go(page, `/p/${project.id}/episodes`);
        await page.locator('[data-episode-editor]').waitFor({ timeout: UI_MS });
        return { field: scriptOf(page), stored: async () => (await storedEpisode()).script ?? '', writeElsewhere: (text) => invoke('episode_update', { id: episode.id, patch: { script: text } }) };
      },
      name: '剧本',
      save: () => page.keyboard.press('Control+s'),
      choose: ['保留已存的'],
      kept: 'stored',
    },
    {
      editor: 'the asset description',
      async open() {
        const asset = await makeAsset(invoke, project.id, { name: '老周', desc_prompt: '站长' });
        await go(page, `/p/${project.id}/assets`);
        await page.reload();
        await assetCard(page, '老周').click();
        await descOf(page).waitFor({ timeout: UI_MS });
        return { field: descOf(page), stored: async () => (await invoke('asset_get', { id: asset.id })).desc_prompt, writeElsewhere: (text) => invoke('asset_update', { id: asset.id, patch: { desc_prompt: text } }) };
      },
      name: '描述',
      save: () => page.getByRole('button', { name: '保存', exact: true }).click(),
      choose: ['两者都看', '保留我的'],
      kept: 'mine',
    },
  ];
  for (const { editor, open, name, save, choose, kept } of elsewhere) {
    it(`a save over ${editor} changed elsewhere since the typing began asks, and keeps what the director chose`, async () => {
      const { field, stored, writeElsewhere } = await open();
      await typeAtEnd(page, field, '，这边写的');
      const mine = await field.inputValue();
      await writeElsewhere('别处写的');
      await save();
      const asked = question(page, `「${name}」已被另一个窗口或助手保存为另一段文字`);
      await asked.waitFor({ timeout: UI_MS });
      assert.equal(await stored(), '别处写的', 'nothing was stored before the answer');
      for (const label of choose) await asked.getByRole('button', { name: label }).click();
      const expected = kept === 'mine' ? mine : '别处写的';
      await until(async () => (await stored()) === expected, `the ${kept} text to be stored`);
      // The asset editor closes once saved; the others show what stays.
      if (kept === 'stored') await until(async () => (await field.inputValue()) === expected, 'the field to show the stored text');
    });
  }
});

// A character's typed details (age, gender, voice, avatar) are typed texts like the others: each
// carries the stored value its typing began from, and a write changes only the members it names.
describe('typed details of an asset', () => {
  const storedExtra = async (id) => JSON.parse((await invoke('asset_get', { id })).extra);
  const openAsset = async (name, extra) => {
    const asset = await makeAsset(invoke, project.id, { name, desc_prompt: '站长', extra });
    await go(page, `/p/${project.id}/assets`);
    await page.reload();
    await assetCard(page, name).click();
    await descOf(page).waitFor({ timeout: UI_MS });
    return asset;
  };
  const save = () => page.getByRole('button', { name: '保存', exact: true }).click();
  const opened = { age: 30, gender: '女', voice_id: 'v-old', avatar: 'https://media.example/old.png' };
  // Per member: the director's change in the editor, what another writer stores meanwhile, and
  // what the director's change stores (undefined: the member is removed).
  const members = [
    { name: '年龄', member: 'age', change: () => page.locator('input[name=age]').fill('41'), elsewhere: 40, mine: 41 },
    { name: '性别', member: 'gender', change: () => page.getByRole('button', { name: '男', exact: true }).click(), elsewhere: '女性', mine: '男' },
    { name: '配音音色', member: 'voice_id', change: () => page.locator('[data-voice-row=""] button').first().click(), elsewhere: 'v-new', mine: undefined },
    { name: '角色头像', member: 'avatar', change: () => page.getByRole('button', { name: '清除', exact: true }).click(), elsewhere: 'https://media.example/new.png', mine: undefined },
  ];
  for (const { name, member, change, elsewhere, mine } of members) {
    it(`${name} stored by another writer while the editor is open is asked about, not replaced; its other members stay`, async () => {
      const asset = await openAsset(`老周·${member}`, opened);
      await change();
      await invoke('asset_update', { id: asset.id, patch: { extra: { [member]: elsewhere, motto: '别处的' } } });
      await save();
      const asked = question(page, `「${name}」`);
      await asked.waitFor({ timeout: UI_MS });
      assert.equal((await storedExtra(asset.id))[member], elsewhere, 'nothing was stored before the answer');
      await asked.getByRole('button', { name: '保留我的' }).click();
      await until(async () => (await storedExtra(asset.id))[member] === mine, `the director's ${member} to be stored`);
      const expected = { ...opened, [member]: mine, motto: '别处的' };
      if (mine === undefined) delete expected[member];
      assert.deepEqual(await storedExtra(asset.id), expected);
    });
  }

  it('a member stored between the page sending its write and the store taking it survives', async () => {
    const asset = await openAsset('老周·同时', opened);
    const held = [];
    await page.route('**/ipc/asset_update', (route) => held.push(route));
    try {
      await page.locator('input[name=age]').fill('52');
      await save();
      await until(async () => held.length === 1, 'the page to send its write');
      await invoke('asset_update', { id: asset.id, patch: { extra: { voice_id: 'v-9', voice_name: '老周的声音' } } });
      await held[0].continue();
      await until(async () => (await storedExtra(asset.id)).age === 52, 'the age to be stored');
      assert.deepEqual(await storedExtra(asset.id), { ...opened, age: 52, voice_id: 'v-9', voice_name: '老周的声音' });
    } finally {
      await page.unroute('**/ipc/asset_update');
    }
  });
});
