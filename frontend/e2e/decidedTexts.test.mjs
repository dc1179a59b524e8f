// Two writers, one text, against the real `velmora serve` and the stand-in cloud in Debian's
// headless Chromium: the store decides. A save over a text another writer (an agent through the
// commands, a second tab) stored meanwhile asks; the answer is written over the text the question
// showed, so a store that moved again asks again; closing the question stores nothing, says no
// "saved" and runs no command that reads the text; a write cut off by a restart is sent again
// once the page reaches the new server. What was stored is read back through the commands, what
// was asked of the cloud from the stand-in's journal.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { after, afterEach, before, describe, it } from 'node:test';
import { signedInAccount, signInOnPage } from './account.mjs';
import { launchBrowser, pageErrors } from './browser.mjs';
import { openIpc } from './ipc.mjs';
import { assetCard, journeyPage, openRoute as go, UI_MS } from './journeyPage.mjs';
import { WINDOW_SIZES } from './layout.mjs';
import { makeAsset, makeEpisode, makeProject, makeShot } from './production.mjs';
import { pauseUntil, pointAt, pressAt } from './presses.mjs';
import { startServices } from './processes.mjs';
import { shownMark, shownSince, toastSince } from './shown.mjs';
import { anotherTab } from './tabs.mjs';
import { text } from './texts.mjs';

// How long a page is watched for a second question or message that must not come.
const QUIET_MS = 1500;
// How soon after a question showed a double click's late second press reaches it: well within
// the question's settle.
const SHOWN_TO_PRESS_MS = 30;

let services;
let browser;
let page;
let invoke;
let account;
let errors;

const { until, shot: screenshot } = journeyPage(() => page, 'decided-texts');
const pause = (ms) => new Promise((r) => setTimeout(r, ms));

const questionTitle = await text('textChoice.title');
const question = (tab) => tab.getByRole('dialog').filter({ hasText: questionTitle });
/** The open question's texts, shown side by side; waits `timeout` ms for it. */
async function questionTexts(tab, timeout = UI_MS) {
  const asked = question(tab);
  await asked.waitFor({ timeout });
  const seeBoth = asked.getByRole('button', { name: await text('textChoice.seeBoth') });
  if (await seeBoth.isVisible()) await seeBoth.click();
  return {
    mine: await asked.locator('[data-text-choice=mine]').inputValue(),
    stored: await asked.locator('[data-text-choice=stored]').inputValue(),
  };
}
const answer = async (tab, key) =>
  question(tab)
    .getByRole('button', { name: await text(key), exact: true })
    .click();
const closeQuestion = async (tab) =>
  question(tab)
    .getByRole('button', { name: await text('common.close') })
    .click();
/** The message of a closed question, in the tab's language, as the page fills it. */
const undecidedMessage = async (lang = 'zh-CN') => (await text('textChoice.undecided', lang)).split('{{field}}').at(-1).slice(0, 12);

async function typeAtEnd(tab, field, words) {
  await field.click();
  await tab.keyboard.press('Control+End');
  await tab.keyboard.type(words);
}

/** A project of its own for one case: an episode with a script, a shot and a character. */
async function production() {
  const project = await makeProject(invoke, { title: `两处写 ${Date.now()}` });
  const episode = await makeEpisode(invoke, project.id, '夜车');
  await invoke('episode_update', { id: episode.id, patch: { script: '场1 夜。车厢\n林夏走过空荡的车厢。' } });
  const shot = await makeShot(invoke, episode.id, { action_prompt: '列车进站' });
  const asset = await makeAsset(invoke, project.id, { name: '老周', desc_prompt: '站长' });
  return { project, episode, shot, asset };
}

/** The texts a director types in, each with how a tab opens it, saves it, and how an agent writes it. */
const editors = [
  {
    name: 'the shot action',
    fieldKey: 'limits.fields.action_prompt',
    command: 'shot_update',
    async open(tab, { project, episode, shot }) {
      await go(tab, `/p/${project.id}/shots?ep=${episode.id}`);
      await tab.locator(`[data-shot-card="${shot.id}"]`).click();
      const field = tab.locator('[data-shot-editor] [data-shot-action]');
      await field.waitFor({ timeout: UI_MS });
      return field;
    },
    // Leaving the field stores it.
    async save(tab) {
      await tab.locator('[data-shot-editor] [data-shot-action]').focus();
      await tab.locator('[data-shot-editor] header > span').first().click();
    },
    stored: async ({ episode, shot }) => (await invoke('shot_list', { episodeId: episode.id })).find((s) => s.id === shot.id).action_prompt,
    writeElsewhere: ({ shot }, words) => invoke('shot_update', { id: shot.id, patch: { action_prompt: words } }),
  },
  {
    name: 'the episode script',
    fieldKey: 'limits.fields.script',
    command: 'episode_update',
    async open(tab, { project }) {
      await go(tab, `/p/${project.id}/episodes`);
      const field = tab.locator('[data-episode-editor] textarea').first();
      await field.waitFor({ timeout: UI_MS });
      return field;
    },
    async save(tab) {
      await tab.locator('[data-episode-editor] textarea').first().focus();
      await tab.keyboard.press('Control+s');
    },
    stored: async ({ episode }) => (await invoke('episode_get', { id: episode.id })).script ?? '',
    writeElsewhere: ({ episode }, words) => invoke('episode_update', { id: episode.id, patch: { script: words } }),
  },
  {
    name: 'the asset description',
    fieldKey: 'limits.fields.desc_prompt',
    command: 'asset_update',
    async open(tab, { project }) {
      await go(tab, `/p/${project.id}/assets`);
      await assetCard(tab, '老周').click();
      const field = tab.locator('textarea[name=desc]');
      await field.waitFor({ timeout: UI_MS });
      return field;
    },
    save: async (tab) => tab.getByRole('button', { name: await text('common.save'), exact: true }).click(),
    stored: async ({ asset }) => (await invoke('asset_get', { id: asset.id })).desc_prompt,
    writeElsewhere: ({ asset }, words) => invoke('asset_update', { id: asset.id, patch: { desc_prompt: words } }),
  },
];

/** What a tab said was saved since `mark`: the toasts of a success. */
async function successesSince(tab, mark) {
  const saved = [await text('episodes.saved'), (await text('assets.updated')).split('{{')[0]];
  return (await shownSince(tab, mark)).filter((seen) => seen.role === 'status' && saved.some((words) => seen.text.includes(words)));
}
const questionsSince = async (tab, mark) =>
  (await shownSince(tab, mark)).filter((seen) => seen.role === 'dialog' && seen.text.includes(questionTitle));

before(async () => {
  services = await startServices();
  invoke = services.invoke;
  account = await signedInAccount(invoke, services.cloud, { credits: 1_000_000 });
  browser = await launchBrowser();
  page = await browser.context.newPage();
  await page.setViewportSize(WINDOW_SIZES[1]);
  errors = pageErrors(page);
  // Leaving a page with undecided typing asks; the journey leaves.
  page.on('dialog', (dialog) => dialog.accept());
  await signInOnPage(page, services.appUrl, account);
});

/**
 * Each case leaves its tab for one of its own: a case that ends with its typing undecided leaves
 * it kept, and the kept typing is rightly offered again where its editor opens next; on the same
 * tab, reloaded, that question would stand over the next case's first steps.
 */
async function freshTab() {
  const left = page;
  page = await anotherTab(page, services.appOrigin, '/');
  await page.setViewportSize(left.viewportSize());
  errors = pageErrors(page);
  page.on('dialog', (dialog) => dialog.accept());
  await left.close({ runBeforeUnload: false });
}

/** The dialogs open on `tab`, each by the start of its text. */
const openDialogs = (tab) =>
  tab.getByRole('dialog').evaluateAll((dialogs) => dialogs.map((dialog) => dialog.innerText.replace(/\s+/g, ' ').trim().slice(0, 160)));

// The next case starts on a clean tab; a dialog this one ended with (its own, or one that stood
// in its way) is named beside it in the report.
afterEach(async (t) => {
  const left = await openDialogs(page);
  if (left.length > 0) t.diagnostic(`${t.name}: ended with dialogs open: ${JSON.stringify(left)}`);
  await freshTab();
});

after(async () => {
  await browser?.close();
  await services?.stop();
});

describe('the store decides between two writers of one text', () => {
  const situations = [
    {
      name: 'a second outside write while the question is open asks again, and "keep mine" is then stored',
      async run(editor, place) {
        const field = await editor.open(page, place);
        await typeAtEnd(page, field, '，我写的');
        const mine = await field.inputValue();
        await editor.writeElsewhere(place, '代理一写的');
        await editor.save(page);
        assert.equal((await questionTexts(page)).stored, '代理一写的');
        await editor.writeElsewhere(place, '代理二写的');
        await answer(page, 'textChoice.keepMine');
        // The store moved after the question was put: the new text is shown before it is replaced.
        await until(async () => (await questionTexts(page)).stored === '代理二写的', 'a new question showing the second outside text');
        assert.equal(await editor.stored(place), '代理二写的', 'nothing replaced the second outside text unseen');
        assert.equal((await questionTexts(page)).mine, mine);
        await answer(page, 'textChoice.keepMine');
        await until(async () => (await editor.stored(place)) === mine, 'the typing to be stored once chosen over what was shown');
      },
    },
    {
      name: 'a write landing between the save\'s read and its write asks; "keep the stored one" keeps it',
      async run(editor, place) {
        const field = await editor.open(page, place);
        await typeAtEnd(page, field, '，我写的');
        const mine = await field.inputValue();
        // The agent's write lands just before the page's own reaches the server.
        let held = true;
        await page.route(`**/ipc/${editor.command}`, async (route) => {
          if (held) {
            held = false;
            await editor.writeElsewhere(place, '夹在中间写的');
          }
          await route.continue();
        });
        try {
          await editor.save(page);
          const shown = await questionTexts(page);
          assert.deepEqual(shown, { mine, stored: '夹在中间写的' });
          await answer(page, 'textChoice.keepStored');
          await until(async () => !(await field.isVisible()) || (await field.inputValue()) === '夹在中间写的', 'the field to give way');
          assert.equal(await editor.stored(place), '夹在中间写的');
        } finally {
          await page.unroute(`**/ipc/${editor.command}`);
        }
      },
    },
    {
      name: 'two tabs both answering "keep mine": the second is asked again over the first one\'s text',
      async run(editor, place) {
        const first = await editor.open(page, place);
        const tab = await anotherTab(page, services.appOrigin, '/');
        try {
          const second = await editor.open(tab, place);
          await typeAtEnd(page, first, '，甲写的');
          await typeAtEnd(tab, second, '，乙写的');
          const mineFirst = await first.inputValue();
          const mineSecond = await second.inputValue();
          await editor.writeElsewhere(place, '代理写的');
          await editor.save(page);
          await editor.save(tab);
          assert.equal((await questionTexts(page)).stored, '代理写的');
          assert.equal((await questionTexts(tab)).stored, '代理写的');
          await answer(page, 'textChoice.keepMine');
          await until(async () => (await editor.stored(place)) === mineFirst, "the first tab's choice to be stored");
          const mark = await shownMark(tab);
          await answer(tab, 'textChoice.keepMine');
          await until(async () => (await questionsSince(tab, mark)).length > 0, 'the second tab to be asked again');
          assert.deepEqual(await questionTexts(tab), { mine: mineSecond, stored: mineFirst });
          assert.equal(await editor.stored(place), mineFirst, "the second tab did not replace the first one's text unseen");
          await answer(tab, 'textChoice.keepStored');
          await pause(QUIET_MS);
          assert.equal(await editor.stored(place), mineFirst);
        } finally {
          await tab.close({ runBeforeUnload: false });
        }
      },
    },
    {
      name: 'closing the question stores nothing, says no "saved", keeps the typing in the open editor, and the next save asks again',
      async run(editor, place) {
        const field = await editor.open(page, place);
        const before = (await invoke('episode_get', { id: place.episode.id })).status;
        await typeAtEnd(page, field, '，我写的');
        const mine = await field.inputValue();
        await editor.writeElsewhere(place, '代理写的');
        const mark = await shownMark(page);
        await editor.save(page);
        await question(page).waitFor({ timeout: UI_MS });
        await closeQuestion(page);
        await toastSince(page, mark, await undecidedMessage(), { timeout: UI_MS });
        await pause(QUIET_MS);
        assert.deepEqual(await successesSince(page, mark), [], 'no success was told for what was not stored');
        assert.equal(await editor.stored(place), '代理写的', 'nothing was written for the undecided text');
        assert.equal((await invoke('episode_get', { id: place.episode.id })).status, before, 'nothing else was written either');
        assert.equal(await field.inputValue(), mine, 'the typing stays in its field, the editor open');
        await editor.save(page);
        assert.deepEqual(await questionTexts(page), { mine, stored: '代理写的' });
        await answer(page, 'textChoice.keepMine');
        await until(async () => (await editor.stored(place)) === mine, 'the typing to be stored once decided');
      },
    },
  ];
  for (const situation of situations) {
    for (const editor of editors) {
      it(`${editor.name}: ${situation.name}`, async () => {
        await situation.run(editor, await production());
        assert.deepEqual(errors, []);
      });
    }
  }

  it("the closed question's message fits and reads in both languages at both window sizes", async () => {
    const editor = editors[2];
    for (const lang of ['zh-CN', 'en-US']) {
      await page.evaluate((value) => localStorage.setItem('vm.lang', value), lang);
      await page.reload();
      for (const size of WINDOW_SIZES) {
        await page.setViewportSize(size);
        const place = await production();
        const field = await editor.open(page, place);
        await typeAtEnd(page, field, ' mine');
        await editor.writeElsewhere(place, 'elsewhere');
        await page.getByRole('button', { name: await text('common.save', lang), exact: true }).click();
        const asked = page.getByRole('dialog').filter({ hasText: await text('textChoice.title', lang) });
        await asked.getByRole('button', { name: await text('common.close', lang) }).click();
        // Read where it first shows: a toast is gone seconds later, sooner than a busy machine's next step.
        const message = await page.waitForFunction(
          (words) => {
            const toast = [...document.querySelectorAll('[role=status]')].find((el) => el.textContent.includes(words));
            return toast ? { text: toast.innerText, box: toast.getBoundingClientRect().toJSON() } : false;
          },
          await undecidedMessage(lang),
          { timeout: UI_MS },
        );
        const { text: told, box } = await message.jsonValue();
        assert.ok(told.includes(await text(editor.fieldKey, lang)), `${lang}: the message names the field`);
        assert.ok(
          box.x >= 0 && box.x + box.width <= size.width && box.y + box.height <= size.height,
          `${lang} ${size.width}: the message is within the window`,
        );
        await screenshot(`undecided-${lang}-${size.width}`);
        // The undecided editor stays open: the next size starts on a fresh page.
        await page.reload();
      }
    }
    await page.evaluate(() => localStorage.setItem('vm.lang', 'zh-CN'));
    await page.reload();
    await page.setViewportSize(WINDOW_SIZES[1]);
  });
});

describe('a move made while the chosen text is on its way to the store', () => {
  it('"keep mine" stored as the director follows a link: the question put meanwhile is taken back and the link followed', async () => {
    const editor = editors[2];
    const place = await production();
    const field = await editor.open(page, place);
    await typeAtEnd(page, field, '，我写的');
    const mine = await field.inputValue();
    await editor.writeElsewhere(place, '代理写的');
    await editor.save(page);
    await question(page).waitFor({ timeout: UI_MS });
    // The chosen text's write reaches the store; its answer reaches the page only after the move.
    let answerPage;
    const answered = new Promise((resolve) => (answerPage = resolve));
    await page.route(`**/ipc/${editor.command}`, async (route) => {
      const response = await route.fetch();
      await answered;
      await route.fulfill({ response });
    });
    try {
      await answer(page, 'textChoice.keepMine');
      await until(async () => (await editor.stored(place)) === mine, 'the chosen text to be stored');
      await go(page, `/p/${place.project.id}/shots?ep=${place.episode.id}`);
      // Until the page has heard, the typing is unsaved to it: it asks.
      const leaving = page.getByRole('dialog').filter({ hasText: await text('assets.unsavedConfirm') });
      await leaving.waitFor({ timeout: UI_MS });
      answerPage();
      await page.locator(`[data-shot-card="${place.shot.id}"]`).waitFor({ timeout: UI_MS });
      assert.deepEqual(await openDialogs(page), [], 'no question stays once the text is stored');
      assert.equal(await editor.stored(place), mine);
      assert.deepEqual(errors, []);
    } finally {
      answerPage();
      await page.unroute(`**/ipc/${editor.command}`);
    }
  });
});

/** The stand-in's journal entries since `mark` that ask the cloud for work: not its own controls, nor the records' change events the app sends along. */
async function cloudWorkSince(mark) {
  return (await services.cloud.journal(mark)).filter(
    (entry) => entry.method === 'POST' && !entry.path.startsWith('/__dev') && entry.route !== '/api/v1/events',
  );
}
const journalMark = async () => (await services.cloud.journal(0)).at(-1)?.seq ?? 0;
const credits = async () => (await services.cloud.addCredits(account.email, 0)).credits_balance;
/** The prompt the shot's generation was queued with, as the server stored it. */
function queuedRequest(shotId) {
  const rows = execFileSync(
    'sqlite3',
    ['-json', join(services.appDataDir, 'velmora.db'), `SELECT request FROM gen_task WHERE target_id = '${shotId}'`],
    {
      encoding: 'utf8',
    },
  );
  return rows.trim() === '' ? undefined : JSON.parse(JSON.parse(rows)[0].request).prompt;
}
const taskCount = async () => (await invoke('task_list', { limit: 500, offset: 0 })).length;

describe('a command that reads an undecided text does not run', () => {
  const commands = [
    {
      name: '生成本镜',
      editor: editors[0],
      command: 'shot_generate',
      press: async () =>
        page
          .locator('[data-shot-editor]')
          .getByRole('button', { name: await text('shots.generate') })
          .click(),
    },
    {
      name: '剧本 → 分镜拆解',
      editor: editors[1],
      command: 'episode_split_shots',
      async press() {
        await page.getByRole('button', { name: await text('ai.split') }).click();
        const ask = page.getByRole('dialog').filter({ has: page.getByRole('button', { name: '确认' }) });
        await ask.getByRole('button', { name: '确认' }).click();
      },
    },
    {
      name: 'AI 一键创建剧集',
      editor: editors[1],
      command: 'episode_ai_write_full',
      async press() {
        await page.getByRole('button', { name: await text('ai.createEpisode') }).click();
        await page.getByRole('button', { name: await text('ai.oneClickGen') }).click();
      },
    },
  ];
  for (const { name, editor, command, press } of commands) {
    it(`"${name}" pressed over ${editor.name} and the question closed: one question, one message, no call, no credit, the typing intact`, async () => {
      const place = await production();
      const field = await editor.open(page, place);
      await typeAtEnd(page, field, '，导演写的');
      const mine = await field.inputValue();
      await editor.writeElsewhere(place, '代理写的');
      const [journal, balance, tasks, shots] = [
        await journalMark(),
        await credits(),
        await taskCount(),
        (await invoke('shot_list', { episodeId: place.episode.id })).length,
      ];
      const calls = [];
      page.on('request', (request) => request.url().endsWith(`/ipc/${command}`) && calls.push(request.url()));
      const mark = await shownMark(page);
      await press();
      await question(page).waitFor({ timeout: UI_MS });
      await closeQuestion(page);
      const message = await undecidedMessage();
      await toastSince(page, mark, message, { timeout: UI_MS });
      await pause(QUIET_MS);
      const seen = await shownSince(page, mark);
      assert.equal((await questionsSince(page, mark)).length, 1, 'one press asked once');
      assert.equal(seen.filter((entry) => entry.role === 'status' && entry.text.includes(message)).length, 1, 'one message');
      assert.equal(await question(page).count(), 0, 'no question is left open');
      assert.deepEqual(calls, [], `no ${command} call left the page`);
      assert.deepEqual(await cloudWorkSince(journal), [], 'nothing was asked of the cloud');
      assert.equal(await credits(), balance, 'no credit was spent');
      assert.equal(await taskCount(), tasks, 'no task was queued');
      assert.equal((await invoke('shot_list', { episodeId: place.episode.id })).length, shots, 'no shot was made');
      assert.equal(await field.inputValue(), mine, "the director's typing is intact");
      assert.equal(await editor.stored(place), '代理写的', "the other writer's text is intact");
      assert.deepEqual(errors, []);
    });
  }
});

describe('a write cut off by a restart', () => {
  it('is sent again once the new address is opened in another tab, and "生成本镜" then runs on the typed text', async () => {
    await services.cloud.configureJobs({ timing: 'manual' });
    const place = await production();
    const editor = editors[0];
    const field = await editor.open(page, place);
    await typeAtEnd(page, field, '，重启时写的');
    const mine = await field.inputValue();
    const address = await services.restartApp();
    const { origin, searchParams } = new URL(address);
    invoke = await openIpc(origin, searchParams.get('token'));
    // Leaving the field stores it: the restarted server no longer knows this tab's session.
    await editor.save(page);
    await page
      .getByText((await text('errors.E_SESSION_ENDED')).slice(0, 12))
      .first()
      .waitFor({ timeout: UI_MS });
    assert.equal(await editor.stored(place), '列车进站', 'the write was cut off');
    const tab = await browser.context.newPage();
    try {
      await tab.goto(address);
      await until(async () => (await editor.stored(place)) === mine, 'the cut-off write to be sent again');
      await page
        .locator('[data-shot-editor]')
        .getByRole('button', { name: await text('shots.generate') })
        .click();
      await until(async () => queuedRequest(place.shot.id) !== undefined, 'the generation to be queued');
      assert.ok(queuedRequest(place.shot.id).includes('重启时写的'), 'the generation was queued with the typed words');
    } finally {
      await tab.close({ runBeforeUnload: false });
    }
  });
});

describe('a refusal is never the answer to a later write', () => {
  it('refused, the question closed, the store back at its base: "生成本镜" stores the typing and queues on it', async () => {
    await services.cloud.configureJobs({ timing: 'manual' });
    const place = await production();
    const editor = editors[0];
    const field = await editor.open(page, place);
    await typeAtEnd(page, field, '，导演写的');
    const mine = await field.inputValue();
    await editor.writeElsewhere(place, '代理写的');
    await editor.save(page);
    await question(page).waitFor({ timeout: UI_MS });
    const closing = await shownMark(page);
    await closeQuestion(page);
    await toastSince(page, closing, await undecidedMessage(), { timeout: UI_MS });
    await editor.writeElsewhere(place, '列车进站');
    await page
      .locator('[data-shot-editor]')
      .getByRole('button', { name: await text('shots.generate') })
      .click();
    await until(async () => queuedRequest(place.shot.id) !== undefined, 'the generation to be queued');
    assert.equal(await editor.stored(place), mine, 'the typing was stored before the generation');
    assert.ok(queuedRequest(place.shot.id).includes('导演写的'), 'the generation was queued on the text the field shows');
    assert.deepEqual(errors, []);
  });
});

describe('"AI 一键创建剧集" writes back only what the model wrote, over the texts the call was made from', () => {
  const DRAFT = { title: '模型的标题', logline: '模型的梗概', recap: '模型的回顾', script: '场1 模型写的剧本' };
  const DRAFTED = { title: DRAFT.title, script: DRAFT.script };
  const episode = (place) => invoke('episode_get', { id: place.episode.id });
  // What happens while the model writes, with the page's call already sent; what the director is
  // then asked (nothing, or the draft's script over the other writer's); and what stays stored.
  const cases = [
    {
      name: 'a recap stored elsewhere: nothing asked, it stays',
      during: (place) => invoke('episode_update', { id: place.episode.id, patch: { recap: '代理写的前情' } }),
      stays: { recap: '代理写的前情', ...DRAFTED },
    },
    {
      // The dialog's logline was stored before the call: the write-back does not send it again.
      name: 'a logline stored elsewhere after the dialog stored its own: nothing asked, it stays',
      during: (place) => invoke('episode_update', { id: place.episode.id, patch: { logline: '代理写的梗概' } }),
      stays: { logline: '代理写的梗概', ...DRAFTED },
    },
    {
      name: 'the script stored elsewhere: the draft is asked about, and "keep the stored one" keeps it',
      during: (place) => invoke('episode_update', { id: place.episode.id, patch: { script: '代理写的剧本' } }),
      asked: { mine: DRAFT.script, stored: '代理写的剧本', answer: 'textChoice.keepStored' },
      stays: { title: DRAFT.title, script: '代理写的剧本' },
    },
    {
      name: 'the read after the answer cut off: the answer is in the fields and stored',
      during: () => page.route('**/ipc/episode_get', (route) => route.abort(), { times: 1 }),
      stays: DRAFTED,
    },
  ];

  for (const { name, during, asked, stays } of cases) {
    it(name, async () => {
      const place = await production();
      await editors[1].open(page, place);
      await services.cloud.queueLlmReplies({ content: JSON.stringify(DRAFT) });
      await page.route(
        '**/ipc/episode_ai_write_full',
        async (route) => {
          await during(place);
          await route.continue();
        },
        { times: 1 },
      );
      await page.getByRole('button', { name: await text('ai.createEpisode') }).click();
      await page.getByRole('textbox', { name: await text('episodes.logline') }).fill('导演写的梗概');
      const mark = await shownMark(page);
      await page.getByRole('button', { name: await text('ai.oneClickGen') }).click();
      const done = await text('ai.writeFullDone');
      const toldOrAsked = async () => (await shownSince(page, mark)).some((seen) => seen.text.includes(done) || seen.text.includes(questionTitle));
      await until(toldOrAsked, 'the draft to be stored or asked about');
      if (asked) {
        const { answer: key, ...shown } = asked;
        assert.deepEqual(await questionTexts(page), shown);
        await answer(page, key);
      }
      await toastSince(page, mark, done, { timeout: UI_MS });
      assert.equal((await questionsSince(page, mark)).length, asked ? 1 : 0, 'asked only about a text the model wrote');
      assert.equal(await page.locator('[data-episode-editor] input').first().inputValue(), stays.title, 'the title field');
      assert.equal(await page.locator('[data-episode-editor] textarea').first().inputValue(), stays.script, 'the script field');
      const stored = await episode(place);
      for (const [field, words] of Object.entries(stays)) assert.equal(stored[field], words, `the stored ${field}`);
      assert.deepEqual(errors, []);
    });
  }
});

// In the page: from now on, when each press was made, on the clock that stamps the tab's records.
const WATCH_PRESSES = () => {
  window.__presses = [];
  document.addEventListener('click', (event) => window.__presses.push(event.timeStamp), { capture: true });
};

/** In the page: a question came since `mark` (a record of shown.mjs). */
const laterQuestionShown = (mark) => (window.__shown?.entries ?? []).slice(mark.count).some((seen) => seen.role === 'dialog');

const scriptName = await text('limits.fields.script');

describe('a double click on a question never answers the one put right after it', () => {
  const place = async () => {
    const made = await production();
    await invoke('episode_update', { id: made.episode.id, patch: { title: '夜车' } });
    return made;
  };
  // What puts the later question: the episode's next moved text asked right after the first is
  // answered, or the same text asked again because the store moved while the question was open
  // and "keep mine" was refused.
  const causes = {
    nextField: {
      async ask({ episode }) {
        const title = page.locator('[data-episode-editor] input').first();
        await typeAtEnd(page, title, '·导演');
        await typeAtEnd(page, page.locator('[data-episode-editor] textarea').first(), '，导演写的');
        await invoke('episode_update', { id: episode.id, patch: { title: '代理的标题', script: '代理写的剧本' } });
        await editors[1].save(page);
      },
      laterStored: '代理写的剧本',
    },
    storeMovedAgain: {
      async ask({ episode }) {
        await typeAtEnd(page, page.locator('[data-episode-editor] textarea').first(), '，导演写的');
        await invoke('episode_update', { id: episode.id, patch: { script: '代理一写的' } });
        await editors[1].save(page);
        await question(page).waitFor({ timeout: UI_MS });
        await invoke('episode_update', { id: episode.id, patch: { script: '代理二写的' } });
      },
      laterStored: '代理二写的',
    },
  };
  const cases = [];
  for (const gap of [100, 150, 250]) {
    for (const button of ['textChoice.keepMine', 'textChoice.keepStored', 'common.close']) cases.push({ cause: 'nextField', button, gap });
    cases.push({ cause: 'storeMovedAgain', button: 'textChoice.keepMine', gap });
  }
  for (const { cause, button, gap } of cases) {
    it(`${cause}: a double click ${gap} ms apart on "${button}"`, async () => {
      const { ask, laterStored } = causes[cause];
      const made = await place();
      await editors[1].open(page, made);
      await page.evaluate(WATCH_PRESSES);
      await ask(made);
      const first = question(page);
      await first.waitFor({ timeout: UI_MS });
      // The first question takes presses once it has settled.
      await page.locator('[role=dialog]:not([aria-disabled])').waitFor({ timeout: UI_MS });
      const mark = await shownMark(page);
      const [x, y] = await pointAt(page, first.getByRole('button', { name: await text(button), exact: true }));
      const firstAt = Date.now();
      await pressAt(page, x, y, 1, firstAt);
      // The second press comes `gap` ms after the first, or just after the later question showed
      // when it takes longer (a press that lands before it shows nothing), and is stamped so,
      // however late a busy machine hands it to the page.
      await Promise.all([pauseUntil(firstAt + gap), page.waitForFunction(laterQuestionShown, mark, { polling: 'raf', timeout: UI_MS })]);
      const [laterSeen] = await questionsSince(page, mark);
      const laterShownAt = await page.evaluate((at) => performance.timeOrigin + at, laterSeen.at);
      await pressAt(page, x, y, 2, Math.max(firstAt + gap, laterShownAt + SHOWN_TO_PRESS_MS));
      const secondPress = await page.evaluate(() => window.__presses.at(-1));
      assert.ok(secondPress > laterSeen.at, `the second press reached the later question (${Math.round(secondPress - laterSeen.at)} ms after it)`);
      assert.equal((await questionTexts(page)).stored, laterStored, 'the later question is the one on screen');
      assert.ok(laterSeen.text.includes(scriptName), 'the later question names its field');
      // Answered on purpose once settled: closed, so nothing of it is stored.
      const closing = await shownMark(page);
      await closeQuestion(page);
      await toastSince(page, closing, await undecidedMessage(), { timeout: UI_MS });
      assert.equal((await questionsSince(page, closing)).length, 0, 'no question came after the one closed');
      assert.equal(await editors[1].stored(made), laterStored, 'the later question’s text was not answered by the second press');
      assert.deepEqual(errors, []);
    });
  }
});
