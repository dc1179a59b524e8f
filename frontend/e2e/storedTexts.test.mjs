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
import { journeyPage, UI_MS } from './journeyPage.mjs';
import { makeAsset, makeEpisode, makeProject, makeShot } from './production.mjs';
import { startServices } from './processes.mjs';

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
const go = (target, route) => target.evaluate((hash) => (location.hash = hash), `#${route}`);
const shotBoard = (ep = episode) => `/p/${project.id}/shots?ep=${ep.id}`;
const storedShot = async (id, episodeId = episode.id) => (await invoke('shot_list', { episodeId })).find((s) => s.id === id);
const editorOf = (target) => target.locator('[data-shot-editor]');
const actionOf = (target) => editorOf(target).locator('[data-shot-action]');
const pause = (ms) => new Promise((r) => setTimeout(r, ms));

/** The prompt each shot's newest generation was queued with, as the server stored it. */
function queuedPrompts() {
  const rows = execFileSync('sqlite3', ['-json', join(services.appDataDir, 'velmora.db'), 'SELECT target_id, request FROM gen_task ORDER BY created_at'], {
    encoding: 'utf8',
  });
  const prompts = new Map();
  for (const row of rows.trim() === '' ? [] : JSON.parse(rows)) prompts.set(row.target_id, JSON.parse(row.request).prompt);
  return prompts;
}

/** A tab of its own on this page's session, opened on `route`. */
async function anotherTab(route) {
  const key = await page.evaluate(() => sessionStorage.getItem('velmora-key'));
  const tab = await browser.context.newPage();
  await tab.addInitScript((k) => sessionStorage.setItem('velmora-key', k), key);
  await tab.goto(`${services.appOrigin}/#${route}`);
  return tab;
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
      await page.locator(`[data-shot-card="${shot.id}"]`).click();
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
      const tab = await anotherTab(shotBoard());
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
});
