// The machine's network goes (Wi-Fi lost: the browser says `offline` and navigator.onLine turns
// false) while the director works, against the real `velmora serve` and stand-in cloud in Debian's
// headless Chromium. The page's own server is on loopback: every read and command still reaches
// it, and nothing fires late once the network is back. (The browser context is not taken
// offline: that would cut loopback too, which a lost Wi-Fi does not.)
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { signedInAccount, signInOnPage } from './account.mjs';
import { launchBrowser } from './browser.mjs';
import { journeyPage, openRoute as go, UI_MS } from './journeyPage.mjs';
import { mediaFixtures } from './media.mjs';
import { makeAsset, makeEpisode, makeProject, makeShot } from './production.mjs';
import { startServices } from './processes.mjs';
import { anotherTab } from './tabs.mjs';

// Long enough for presses held back until the network returns to have fired, had there been any.
const LATE_MS = 2500;
const ASSETS = ['林夏', '老周', '乘务员', '司机', '旅客'];

let services;
let browser;
let page;
let invoke;
let project;
let episode;
let shot;
let assets;

const { until, toastAfter } = journeyPage(() => page, 'network-gone');
const pause = (ms) => new Promise((r) => setTimeout(r, ms));
const shotBoard = () => `/p/${project.id}/shots?ep=${episode.id}`;
const shots = () => invoke('shot_list', { episodeId: episode.id });
const storedAction = async () => (await shots()).find((s) => s.id === shot.id).action_prompt;
const actionOf = (target) => target.locator('[data-shot-editor] [data-shot-action]');

/** The browser reports the network gone, or back, as it does to every page on a lost Wi-Fi. */
function networkIs(target, online) {
  return target.evaluate((on) => {
    Object.defineProperty(Navigator.prototype, 'onLine', { configurable: true, get: () => on });
    window.dispatchEvent(new Event(on ? 'online' : 'offline'));
  }, online);
}

/** Types at the end of the shot's action in `target`, on the shot board. */
async function typeInAction(target, words) {
  await target.locator(`[data-shot-card="${shot.id}"]`).click();
  await actionOf(target).click();
  await target.keyboard.press('Control+End');
  await target.keyboard.type(words);
}

before(async () => {
  services = await startServices();
  invoke = services.invoke;
  const account = await signedInAccount(invoke, services.cloud);
  project = await makeProject(invoke, { title: '断网' });
  episode = await makeEpisode(invoke, project.id, '夜车');
  shot = await makeShot(invoke, episode.id, { action_prompt: '列车进站' });
  assets = [];
  for (const name of ASSETS) assets.push(await makeAsset(invoke, project.id, { name }));
  browser = await launchBrowser();
  page = await browser.context.newPage();
  await signInOnPage(page, services.appUrl, account);
  await page.getByText('断网').first().waitFor({ timeout: UI_MS });
});

after(async () => {
  await browser?.close();
  await services?.stop();
});

describe('the network gone from the browser', () => {
  const steps = [
    {
      does: 'a screen opened meanwhile lists what is stored',
      async run() {
        await go(page, `/p/${project.id}/assets`);
        for (const name of ASSETS) await page.getByText(name, { exact: true }).first().waitFor({ timeout: UI_MS });
        assert.equal(await page.locator('[data-assets-empty]').count(), 0, 'no empty list over stored assets');
      },
    },
    {
      does: 'typing in a shot’s action is stored when the field is left',
      async run() {
        await go(page, shotBoard());
        await typeInAction(page, '，断网时写的');
        await page.locator('[data-shot-editor] header > span').first().click();
        await until(async () => (await storedAction()).endsWith('，断网时写的'), 'the typing to be stored');
      },
    },
    {
      does: '“+ 新建分镜” makes a shot',
      async run() {
        const before = (await shots()).length;
        await page.getByRole('button', { name: '+ 新建分镜' }).click();
        await until(async () => (await shots()).length === before + 1, 'the new shot to be stored');
      },
    },
    {
      does: 'a tab closed right after typing stores the typing',
      async run() {
        const tab = await anotherTab(page, services.appOrigin, shotBoard());
        await actionOf(tab).or(tab.locator(`[data-shot-card="${shot.id}"]`)).first().waitFor({ timeout: UI_MS });
        await networkIs(tab, false);
        await typeInAction(tab, '，关前写的');
        await tab.close({ runBeforeUnload: false });
        await until(async () => (await storedAction()).endsWith('，关前写的'), 'the closed tab’s typing to be stored');
      },
    },
  ];

  before(() => networkIs(page, false));

  for (const { does, run } of steps) it(does, run);

  it('nothing fires late once the network is back', async () => {
    const shotsBefore = (await shots()).length;
    const action = await storedAction();
    await networkIs(page, true);
    await pause(LATE_MS);
    assert.equal((await shots()).length, shotsBefore, 'no shot made again');
    assert.equal(await storedAction(), action, 'no text written again');
  });
});

// A write the way to the server cuts off alone (the event stream and every other call go on): it
// is sent again as soon as the server is found answering, and the notice never says the server
// is gone. Cut again and again, each further round waits longer (the back-off's bound).
describe('a shot write cut off while the server answers', () => {
  for (const cuts of [1, 3]) {
    it(`cut off ${cuts} time(s): sent again without another call, the notice never shown`, async () => {
      await go(page, shotBoard());
      await page.evaluate(() => {
        window.__noticeShown = false;
        new MutationObserver(() => {
          if (document.querySelector('[data-connection-notice]')) window.__noticeShown = true;
        }).observe(document.body, { childList: true, subtree: true });
      });
      const words = `，断${cuts}次`;
      await typeInAction(page, words);
      const sentAt = [];
      const noteSent = (request) => request.url().endsWith('/ipc/shot_update') && sentAt.push(Date.now());
      page.on('request', noteSent);
      let cut = 0;
      await page.route('**/ipc/shot_update', (route) => (cut++ < cuts ? route.abort() : route.continue()));
      try {
        await page.locator('[data-shot-editor] header > span').first().click();
        await until(async () => (await storedAction()).endsWith(words), 'the cut-off write to be sent again');
        const gaps = sentAt.slice(1).map((at, i) => at - sentAt[i]);
        console.log(`cut off ${cuts} time(s): each re-send came ${gaps.join(', ')} ms after the write before it`);
        assert.ok(sentAt.length > cuts, 'the write was sent again after its last cut');
        assert.equal(await page.evaluate(() => window.__noticeShown), false, 'no notice said the server was unreachable');
      } finally {
        page.off('request', noteSent);
        await page.unroute('**/ipc/shot_update');
      }
    });
  }
});

// The server out of reach: every call of the page is refused while its event stream stays open
// (as when only the calls' connections are lost). A save pressed meanwhile waits under the
// notice and is stored, as it was sent, once the server answers again, the notice going then
// too. How long each took after the server answered again is printed: the page asks the server
// every 300 ms while nothing answers.
describe('saves made while the server is out of reach', () => {
  const EVERY_CALL = '**/ipc/**';
  const notice = () => page.locator('[data-connection-notice="E_SERVER_UNREACHABLE"]');
  const traveller = () => assets[1];
  const storedAsset = () => invoke('asset_get', { id: traveller().id });
  const saves = [
    {
      what: 'an episode’s 保存 (Ctrl+S)',
      route: () => `/p/${project.id}/episodes`,
      words: '林夏：断网了。',
      async type(words) {
        await page.locator('[data-episode-editor] textarea').first().click();
        await page.keyboard.press('Control+End');
        await page.keyboard.type(words);
      },
      save: () => page.keyboard.press('Control+s'),
      stored: async () => (await invoke('episode_get', { id: episode.id })).script ?? '',
      told: '已保存',
    },
    {
      what: 'an asset’s 保存',
      route: () => `/p/${project.id}/assets`,
      words: '，断网时写的',
      async type(words) {
        await page.getByRole('button', { name: new RegExp(traveller().name) }).first().click();
        await page.getByRole('dialog').locator('textarea[name=desc]').click();
        await page.keyboard.press('Control+End');
        await page.keyboard.type(words);
      },
      save: () => page.getByRole('dialog').getByRole('button', { name: '保存' }).click(),
      stored: async () => (await storedAsset()).desc_prompt,
      told: '已保存，产生新版本',
      versionsMade: 1,
    },
    {
      what: 'a shot’s action, stored as its field is left',
      route: shotBoard,
      words: '，断网时离开的',
      type: (words) => typeInAction(page, words),
      save: () => page.locator('[data-shot-editor] header > span').first().click(),
      stored: storedAction,
    },
  ];

  for (const { what, route, words, type, save, stored, told, versionsMade = 0 } of saves) {
    it(`${what}: stored once the server answers again, the notice shown until then`, async () => {
      await go(page, route());
      const before = await stored();
      const versions = (await storedAsset()).versions.length;
      await type(words);
      await page.route(EVERY_CALL, (call) => call.abort('connectionrefused'));
      let backAt = 0;
      const back = async () => {
        backAt = Date.now();
        await page.unroute(EVERY_CALL);
      };
      try {
        await save();
        await notice().waitFor({ timeout: UI_MS });
        assert.equal(await stored(), before, 'nothing stored while the server is out of reach');
      } finally {
        if (backAt === 0) await back();
      }
      const since = () => Date.now() - backAt;
      const [storedMs, noticeMs] = await Promise.all([
        until(async () => (await stored()) === before + words, 'the save to be stored').then(since),
        until(async () => (await notice().count()) === 0, 'the notice to go').then(since),
        told && toastAfter(async () => undefined, told),
      ]);
      console.log(`${what}: stored ${storedMs} ms, the notice gone ${noticeMs} ms after the server answered again`);
      // Run once: an asset's save makes one version.
      assert.equal((await storedAsset()).versions.length, versions + versionsMade);
    });
  }

  it('“导出视频” cut off before it reached the server is told, and its button takes the next press', async () => {
    const media = await mediaFixtures();
    const { file_path, duration } = await invoke('edit_import_media', { projectId: project.id, srcPath: media.videoShort });
    const clip = { take_id: '', file_path, duration_s: duration, in_s: 0, out_s: duration, track: 0, start_s: 0, transition: 'none', transition_dur: 0.5 };
    await invoke('edit_save', { projectId: project.id, clips: [clip], tracks: [{ idx: 0, kind: 'video', locked: 0, muted: 0 }] });
    await go(page, `/p/${project.id}/editor`);
    await page.getByRole('button', { name: '导出视频', exact: true }).and(page.locator(':enabled')).click({ timeout: UI_MS });
    const dialog = page.getByRole('dialog');
    const press = dialog.getByRole('button', { name: '导出视频' });
    await press.and(page.locator(':enabled')).waitFor({ timeout: UI_MS });
    await page.route('**/ipc/edit_export', (call) => call.abort());
    try {
      await toastAfter(() => press.click(), '这次调用在途中断', { type: 'error' });
    } finally {
      await page.unroute('**/ipc/edit_export');
    }
    await press.and(page.locator(':enabled')).waitFor({ timeout: UI_MS });
    assert.equal((await invoke('edit_get', { projectId: project.id })).render ?? null, null, 'no render runs');
    await dialog.getByRole('button', { name: '取消' }).click();
  });
});
