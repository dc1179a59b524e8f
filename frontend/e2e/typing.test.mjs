// What the director types is never lost, against the real `velmora serve` and the stand-in cloud
// in Debian's headless Chromium: a shot changed by another writer while its editor is open, two
// tabs saving different fields of one episode and of one asset, Back and reload over a focused
// shot field, texts past their limits, and a click into the shown start of a long text. What the page stored is read back through the commands.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { signedInAccount, signInOnPage } from './account.mjs';
import { launchBrowser } from './browser.mjs';
import { assetCard, comeBack, journeyPage, openRoute as go, UI_MS } from './journeyPage.mjs';
import { WINDOW_SIZES } from './layout.mjs';
import { startServices } from './processes.mjs';
import { shownMark, toastSince } from './shown.mjs';
import { text } from './texts.mjs';
import { makeAsset, makeEpisode, makeProject, makeShot } from './production.mjs';


let services;
let browser;
let page;
let invoke;
let project;
let episode;
let shot;

const { toastAfter, until } = journeyPage(() => page, 'typing');
const shotBoard = () => `/p/${project.id}/shots?ep=${episode.id}`;
const storedShot = async (id = shot.id) => (await invoke('shot_list', { episodeId: episode.id })).find((s) => s.id === id);
const storedEpisode = async () => (await invoke('episode_list', { projectId: project.id })).find((e) => e.id === episode.id);
const field = (target, selector) => target.locator(`[data-shot-editor] ${selector}`);
// A click on the shot's code, beside the editor's buttons: the field is left, nothing else happens.
const clickOut = () => page.locator('[data-shot-editor] header > span').first().click();

before(async () => {
  services = await startServices();
  invoke = services.invoke;
  const account = await signedInAccount(invoke, services.cloud);
  project = await makeProject(invoke, { title: '夜行列车' });
  episode = await makeEpisode(invoke, project.id, '夜车');
  shot = await makeShot(invoke, episode.id, { action_prompt: '列车驶过雪桥', dialogue: '到站了' });
  browser = await launchBrowser();
  page = await browser.context.newPage();
  await signInOnPage(page, services.appUrl, account);
});

after(async () => {
  await browser?.close();
  await services?.stop();
});

describe('no typed word is lost', () => {
  it('a shot text changed elsewhere survives a click into its field and out again, at both sizes', async () => {
    await go(page, shotBoard());
    for (const [i, size] of WINDOW_SIZES.entries()) {
      await page.setViewportSize(size);
      const outside = `别处写的动作 ${i}`;
      await invoke('shot_update', { id: shot.id, patch: { action_prompt: outside } });
      await comeBack(page);
      await until(async () => (await field(page, '[data-shot-action]').inputValue()) === outside, 'the field to show the stored text');
      await field(page, '[data-shot-action]').click();
      await field(page, '[data-shot-dialogue]').click();
      await page.keyboard.type(`！${i}`);
      await clickOut();
      await until(async () => (await storedShot()).dialogue.endsWith(`！${i}`), 'the typed dialogue to be stored');
      assert.equal((await storedShot()).action_prompt, outside);
    }
  });

  it('Back and reload store what a focused shot field holds', async () => {
    await go(page, `/p/${project.id}`);
    await go(page, shotBoard());
    await field(page, '[data-shot-action]').click();
    await page.keyboard.press('Control+End');
    await page.keyboard.type('，回头');
    await page.goBack();
    await until(async () => (await storedShot()).action_prompt.endsWith('，回头'), 'the text to be stored on Back');

    await page.goForward();
    await field(page, '[data-shot-action]').click();
    await page.keyboard.press('Control+End');
    await page.keyboard.type('，刷新');
    await page.reload();
    await until(async () => (await storedShot()).action_prompt.endsWith('，刷新'), 'the text to be stored on reload');
    await until(async () => (await field(page, '[data-shot-action]').inputValue()).endsWith('，刷新'), 'the reloaded field to show it');
  });

  it('two tabs saving different fields of one episode and of one asset keep both', async () => {
    const lin = await makeAsset(invoke, project.id, { name: '林夏', extra: { age: 45, gender: '女' } });
    const other = await browser.context.newPage();
    try {
      await go(page, `/p/${project.id}/episodes`);
      // The second tab opens the printed address on its own.
      await other.goto(services.appUrl);
      await other.waitForFunction(() => localStorage.getItem('velmora-key'), null, { timeout: UI_MS });
      await other.goto(`${services.appOrigin}/#/p/${project.id}/episodes`);
      const title = (target) => target.getByRole('textbox', { name: '集标题' });
      await title(page).waitFor({ timeout: UI_MS });
      await title(other).waitFor({ timeout: UI_MS });
      await page.locator('[data-episode-editor] textarea').click();
      await page.keyboard.press('Control+End');
      await page.keyboard.type('\n场2 外景·站台');
      await page.keyboard.press('Control+s');
      // The episode was made without a script: it has none until the first save lands.
      await until(async () => (await storedEpisode()).script?.endsWith('场2 外景·站台'), 'the first tab to store the script');
      await title(other).fill('第一夜');
      // The editor's first button stores its texts.
      await other.locator('[data-episode-editor] button').first().click();
      await until(async () => (await storedEpisode()).title === '第一夜', 'the second tab to store the title');
      assert.ok((await storedEpisode()).script.endsWith('场2 外景·站台'), 'the script stored by the first tab stays');

      for (const target of [page, other]) {
        await go(target, `/p/${project.id}/assets`);
        await assetCard(target, '林夏').click();
      }
      await page.locator('input[name=age]').fill('50');
      await page.getByRole('button', { name: '保存', exact: true }).click();
      await until(async () => JSON.parse((await invoke('asset_get', { id: lin.id })).extra).age === 50, 'the age to be stored');
      await other.locator('input[name=name]').fill('林夏（列车员）');
      await other.getByRole('button', { name: '保存', exact: true }).click();
      await until(async () => (await invoke('asset_get', { id: lin.id })).name === '林夏（列车员）', 'the name to be stored');
      assert.equal(JSON.parse((await invoke('asset_get', { id: lin.id })).extra).age, 50);
    } finally {
      await other.close();
    }
  });

  it('a title and a shot text past their limits keep the typing and name the limit, in both languages', async () => {
    const tooLong = '长'.repeat(600);
    for (const [lang, named] of [
      ['en-US', 'Title: at most 500 characters'],
      ['zh-CN', '标题最多 500 个字'],
    ]) {
      await page.evaluate((lang) => localStorage.setItem('vm.lang', lang), lang);
      await go(page, `/p/${project.id}/episodes`);
      await page.reload();
      const title = page.locator('[data-episode-editor] input').first();
      // The editor's first button stores its texts.
      const save = page.locator('[data-episode-editor] button').first();
      await title.fill(tooLong);
      await page.locator('[data-limit-counter=title]').waitFor({ timeout: UI_MS });
      await toastAfter(() => save.click(), named);
      assert.equal(await title.inputValue(), tooLong);
      await title.fill(`第一夜 ${lang}`);
      await save.click();
      await until(async () => (await storedEpisode()).title === `第一夜 ${lang}`, 'the shortened title to be stored');
    }

    await go(page, shotBoard());
    const action = field(page, '[data-shot-action]');
    await action.click();
    const text = '雪'.repeat(50_001);
    await action.fill(text);
    await toastAfter(clickOut, '动作描述最多 50000 个字');
    await action.click();
    assert.equal(await action.inputValue(), text);
    await action.fill('列车驶过雪桥');
    await clickOut();
    await until(async () => (await storedShot()).action_prompt === '列车驶过雪桥', 'the shortened text to be stored');
  });

  // A move away while the episode's save is on its way is asked about until the save is answered,
  // then made. A loaded browser may land the step back onto the editor's entry only after the
  // answer came (held here until the test lets it land): the move is made all the same.
  it('a move away made while a save is answered goes on once it is stored, however late the step back lands', async () => {
    await go(page, `/p/${project.id}/episodes`);
    const title = page.locator('[data-episode-editor] input').first();
    const question = page.getByRole('dialog').filter({ hasText: await text('episodes.unsavedConfirm') });
    const held = [];
    await page.route('**/ipc/episode_update', (route) => held.push(route));
    try {
      await title.fill('第一夜·改');
      await page.locator('[data-episode-editor] button').first().click();
      await until(async () => held.length === 1, 'the save to be sent');
      await page.evaluate(() => {
        const back = history.back.bind(history);
        history.back = () => {
          history.back = back;
          window.__stepBack = back;
        };
      });
      await go(page, shotBoard());
      await question.waitFor({ timeout: UI_MS });
      await held[0].continue();
      await question.waitFor({ state: 'detached', timeout: UI_MS });
      await until(() => page.evaluate(() => typeof window.__stepBack === 'function'), 'the page to step back');
      await page.evaluate(() => window.__stepBack());
    } finally {
      await page.unroute('**/ipc/episode_update');
    }
    await field(page, '[data-shot-action]').waitFor({ timeout: UI_MS });
    assert.equal((await storedEpisode()).title, '第一夜·改');
  });

  it('a click on a line of a long text shown by its start puts the caret on that line, at both sizes', async () => {
    const lines = Array.from({ length: 250 }, (_, i) => `第${String(i).padStart(3, '0')}行`);
    const long = await makeShot(invoke, episode.id, { action_prompt: lines.join('\n') });
    await go(page, shotBoard());
    await page.reload();
    await page.locator(`[data-shot-card="${long.id}"]`).click();
    const action = field(page, '[data-shot-action]');
    for (const [i, size] of WINDOW_SIZES.entries()) {
      await page.setViewportSize(size);
      // An edit at the end, then a click out: the field shows its start, as it was left.
      await action.click();
      await page.keyboard.press('Control+End');
      await page.keyboard.type(`尾${i}`);
      await clickOut();
      await until(async () => (await storedShot(long.id)).action_prompt.endsWith(`尾${i}`), 'the end to be stored');
      // The line under a point a third of the way down the field, as the field shows it.
      const box = await action.boundingBox();
      const y = box.y + box.height / 3;
      const line = await action.evaluate((el, y) => {
        const style = getComputedStyle(el);
        const top = el.getBoundingClientRect().top + parseFloat(style.borderTopWidth) + parseFloat(style.paddingTop);
        return Math.floor((y - top + el.scrollTop) / parseFloat(style.lineHeight));
      }, y);
      await page.mouse.click(box.x + 60, y);
      await page.keyboard.type('X');
      await clickOut();
      await until(async () => (await storedShot(long.id)).action_prompt.includes('X'), 'the typed character to be stored');
      const stored = (await storedShot(long.id)).action_prompt.split('\n');
      assert.ok(stored[line].includes('X'), `X typed on line ${line}, found on ${stored.findIndex((l) => l.includes('X'))}`);
      await invoke('shot_update', { id: long.id, patch: { action_prompt: stored.join('\n').replace('X', '') } });
      await comeBack(page);
    }
  });

  // Unsaved edits the director must give up knowingly: Back puts the page back and asks in the
  // page, reload gets the browser's own question (Chromium asks only after a user gesture,
  // which the typing or the click gives).
  const unsaved = [
    {
      screen: 'the script editor',
      route: () => `/p/${project.id}/episodes`,
      question: 'episodes.unsavedConfirm',
      shown: '[data-episode-editor]',
      async change() {
        await page.locator('[data-episode-editor] textarea').click();
        await page.keyboard.press('Control+End');
        await page.keyboard.type('\n场3 未存');
      },
      kept: async () => (await page.locator('[data-episode-editor] textarea').inputValue()).endsWith('场3 未存'),
    },
    {
      screen: 'the timeline',
      route: () => `/p/${project.id}/editor`,
      question: 'edit.leaveConfirm',
      shown: '[data-track]',
      async prepare() {
        const caption = { take_id: '', file_path: '', duration_s: 3, track: 0, start_s: 0, in_s: 0, out_s: 3, transition: 'none', transition_dur: 0.5 };
        await invoke('edit_save', {
          projectId: project.id,
          clips: [
            { ...caption, kind: 'text', text: '终点站' },
            { ...caption, kind: 'text', text: '下一站', start_s: 4 },
          ],
          tracks: [{ idx: 0, kind: 'video', locked: 0, muted: 0 }],
        });
      },
      async change() {
        await page.locator('[data-clip]').first().click();
        await page.getByRole('button', { name: '删除', exact: true }).click();
      },
      kept: async () => (await page.locator('[data-clip]').count()) === 1,
    },
  ];
  for (const { screen, route, question, shown, prepare, change, kept } of unsaved) {
    it(`Back and reload over an unsaved change in ${screen} ask first and keep it unless left`, async () => {
      await prepare?.();
      const from = `/p/${project.id}/assets`;
      await go(page, from);
      await go(page, route());
      await page.reload();
      await change();
      await until(kept, 'the change to show');
      const address = page.url();

      const asked = [];
      const answer = (dialog) => {
        asked.push(dialog.type());
        return dialog.dismiss();
      };
      page.on('dialog', answer);
      try {
        // The question holds the reload until it is answered; staying keeps the page as it was.
        await page.evaluate(() => location.reload());
        assert.deepEqual(asked, ['beforeunload']);
        assert.ok(await kept(), 'the change survives the dismissed reload');
      } finally {
        page.off('dialog', answer);
      }

      const ask = page.getByRole('dialog').filter({ hasText: await text(question) });
      await page.goBack();
      await ask.getByRole('button', { name: await text('common.cancel') }).click();
      await ask.waitFor({ state: 'detached', timeout: UI_MS });
      assert.equal(page.url(), address);
      assert.ok(await kept(), 'the change survives the cancelled Back');

      await page.goBack();
      await ask.getByRole('button', { name: await text('common.confirm') }).click();
      await until(async () => page.url().endsWith(`#${from}`), 'the page to leave on Back');
      // Gone only once the router has moved: until then the screen's guard still stands.
      await page.locator(shown).first().waitFor({ state: 'detached', timeout: UI_MS });
    });
  }
});


// The asset editor is a dialog over the library: 取消 and ✕ give its typing up on purpose, every
// other way out asks, and a save never closes away typing made while it was on its way.
describe("the asset editor's ways out", () => {
  let asset;
  const desc = () => page.locator('textarea[name=desc]');
  const storedDesc = async () => (await invoke('asset_get', { id: asset.id })).desc_prompt;
  const leaveQuestion = async () => page.getByRole('dialog').filter({ hasText: await text('assets.unsavedConfirm') });
  const openEditor = async () => {
    // The asset's own card: the script editor's asset bar names the character too, and on a
    // loaded machine the episodes page may still be drawn a moment after the route moved on.
    const card = page.locator(`[data-asset-card="${asset.id}"]`);
    const listed = page.locator('[data-asset-card], [data-assets-empty]').first();
    // The asset was made outside the page: a list read before it comes in on a later read, which
    // coming back to the page makes once the read it holds has gone stale.
    await until(async () => {
      await go(page, `/p/${project.id}/episodes`);
      await go(page, `/p/${project.id}/assets`);
      await listed.waitFor({ timeout: UI_MS });
      return (await card.count()) > 0;
    }, 'the asset to be listed');
    await card.click();
    await desc().waitFor({ timeout: UI_MS });
  };
  const typeInDesc = async (words) => {
    await desc().click();
    await page.keyboard.press('Control+End');
    await page.keyboard.type(words);
  };

  before(async () => {
    asset = await makeAsset(invoke, project.id, { name: '周站长', desc_prompt: '灰色制服' });
  });

  const ways = [
    { way: 'Back', leave: () => page.goBack() },
    { way: 'a route change', leave: () => go(page, `/p/${project.id}/episodes`) },
  ];
  for (const { way, leave } of ways) {
    it(`${way} over a typed description asks; staying keeps the typing, leaving gives it up knowingly`, async () => {
      await openEditor();
      await typeInDesc(`，${way}`);
      const typed = await desc().inputValue();
      const ask = await leaveQuestion();
      await leave();
      await ask.getByRole('button', { name: await text('common.cancel') }).click();
      await ask.waitFor({ state: 'detached', timeout: UI_MS });
      assert.equal(await desc().inputValue(), typed, 'the typing stays when the director stays');
      assert.ok(page.url().endsWith(`#/p/${project.id}/assets`));

      await leave();
      await ask.getByRole('button', { name: await text('common.confirm') }).click();
      await until(async () => page.url().endsWith(`#/p/${project.id}/episodes`), 'the page to leave');
      await desc().waitFor({ state: 'detached', timeout: UI_MS });
      assert.equal(await storedDesc(), '灰色制服', 'nothing was stored without 保存');
    });
  }

  it('typing during a save whose answer is held stays open and guarded, and is stored by the next save', async () => {
    await openEditor();
    const saving = await shownMark(page);
    const held = [];
    await page.route('**/ipc/asset_update', (route) => held.push(route));
    try {
      await typeInDesc('，戴帽子');
      await page.getByRole('button', { name: '保存', exact: true }).click();
      await until(async () => held.length === 1, 'the save to be sent');
      await typeInDesc('，拿提灯');
      await held[0].continue();
      await until(async () => (await storedDesc()) === '灰色制服，戴帽子', 'the first save to be stored');
    } finally {
      await page.unroute('**/ipc/asset_update');
    }
    const version = (await invoke('asset_get', { id: asset.id })).head_version;
    await toastSince(page, saving, `v${version}`, { timeout: UI_MS });
    assert.equal(await desc().inputValue(), '灰色制服，戴帽子，拿提灯', 'the editor stays open with the newer typing');

    const ask = await leaveQuestion();
    await page.goBack();
    await ask.getByRole('button', { name: await text('common.cancel') }).click();
    await ask.waitFor({ state: 'detached', timeout: UI_MS });
    await page.getByRole('button', { name: '保存', exact: true }).click();
    await until(async () => (await storedDesc()) === '灰色制服，戴帽子，拿提灯', 'the newer typing to be stored');
    await desc().waitFor({ state: 'detached', timeout: UI_MS });
  });
});
