// A save pressed while the page's server did not know it (`velmora serve` was restarted) is held;
// the director then opens the newly printed address in that same tab, against the real processes
// in Debian's headless Chromium. The page that opens sends the held save over the base its typing
// began from: stored once when nothing moved; asked about when an agent stored another script
// meanwhile; told as not run when the episode was deleted meanwhile; given up, without a question,
// when it reaches the store only after the director saved the script anew on the reopened page;
// taken as the director's own, without a question, when it reaches the store while they type
// (an episode's script, and an asset's description in its editor).
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { signedInAccount, signInOnPage } from './account.mjs';
import { launchBrowser } from './browser.mjs';
import { openIpc } from './ipc.mjs';
import { assetCard, journeyPage, openRoute, UI_MS } from './journeyPage.mjs';
import { startServices } from './processes.mjs';
import { makeAsset, makeEpisode, makeProject } from './production.mjs';
import { shownMark, shownSince, toastSince } from './shown.mjs';
import { text } from './texts.mjs';

const STORED = '场1 夜。站台。';
const AGENT = '场1 夜。站台。\n（助手改写的一行）';

let services;
let account;

before(async () => {
  services = await startServices();
  account = await signedInAccount(services.invoke, services.cloud);
});

after(async () => {
  await services?.stop();
});

/** Commands over a session of the app as it runs now (after any restart), as an agent sends them. */
const agent = () => openIpc(services.appOrigin, new URL(services.appUrl).searchParams.get('token'));

/** A translated text up to its first placeholder: what a message filled in from it contains. */
const lead = async (key, lang) => (await text(key, lang)).split('{{')[0];

/** Opens the project's episodes page and types a line at the end of the episode's script; resolves with the script as typed. */
async function addScriptLine(page, project, line) {
  await openRoute(page, `/p/${project.id}/episodes`);
  const script = page.locator('[data-episode-editor] textarea');
  await script.click({ timeout: UI_MS });
  await page.keyboard.press('Control+End');
  await page.keyboard.type(`\n${line}`);
  return script.inputValue();
}

/**
 * The typed texts a held save carries: `make` makes the record in the project, `addLine` types a
 * line at the end of its text on the page (resolving with the text as typed), `save` presses the
 * page's save, `stored` reads the text back and `sentOf` reads it from a write's arguments.
 */
const SCRIPT = {
  command: 'episode_update',
  async make(invoke, project) {
    const episode = await makeEpisode(invoke, project.id, '第一夜');
    await invoke('episode_update', { id: episode.id, patch: { script: STORED } });
    return episode;
  },
  addLine: (page, project, episode, line) => addScriptLine(page, project, line),
  save: (page) => page.keyboard.press('Control+s'),
  stored: async (invoke, episode) => (await invoke('episode_get', { id: episode.id })).script,
  sentOf: (args) => args.patch?.script,
};

const DESCRIPTION = {
  command: 'asset_update',
  make: (invoke, project) => makeAsset(invoke, project.id, { name: '周站长', desc_prompt: '灰色制服' }),
  async addLine(page, project, asset, line) {
    const desc = page.getByRole('dialog').locator('textarea[name=desc]');
    if ((await desc.count()) === 0) {
      await openRoute(page, `/p/${project.id}/assets`);
      await assetCard(page, asset.name).click();
    }
    await desc.click();
    await page.keyboard.press('Control+End');
    await page.keyboard.type(`，${line}`);
    return desc.inputValue();
  },
  save: async (page, lang) => page.getByRole('dialog').getByRole('button', { name: await text('common.save', lang), exact: true }).click(),
  stored: async (invoke, asset) => (await invoke('asset_get', { id: asset.id })).desc_prompt,
  sentOf: (args) => args.patch?.desc_prompt,
};

/** The director's own held save reaches the store while they type the same text on the reopened page: stored, then their next save, with no question. */
async function ownWhileTyping({ page, mark, lang, record, stored, typed, sent, until, letHeldSaveIn, addLine, save }) {
  const newer = await addLine('重新打开后又改了一句');
  letHeldSaveIn();
  await toastSince(page, mark, await text('heldSaves.stored', lang), { type: 'success', timeout: UI_MS });
  assert.equal(await stored(), typed, 'the held save stored first');
  await save();
  await until(async () => (await stored()) === newer, `the newer ${record} to be stored`);
  const question = await text('textChoice.title', lang);
  const asked = (await shownSince(page, mark)).filter((shown) => shown.role === 'dialog' && shown.text.includes(question));
  assert.deepEqual(asked, [], 'no question about the director’s own save');
  assert.equal(sent(), 2, 'the held save went once, the newer save once');
}

describe('a save held across the printed address opened in the same tab', () => {
  const cases = [
    {
      what: 'is stored once',
      field: SCRIPT,
      lang: 'zh-CN',
      meanwhile: async () => {},
      async then({ page, mark, lang, stored, typed, sent }) {
        await toastSince(page, mark, await text('heldSaves.stored', lang), { type: 'success', timeout: UI_MS });
        assert.equal(await stored(), typed);
        assert.equal(sent(), 1, 'the held save went once');
      },
    },
    {
      what: 'asks when an agent stored another script meanwhile, and stores the answer',
      field: SCRIPT,
      lang: 'en-US',
      meanwhile: async (invoke, episode) => invoke('episode_update', { id: episode.id, patch: { script: AGENT } }),
      async then({ page, mark, lang, stored, typed }) {
        const asked = page.getByRole('dialog').filter({ hasText: await text('textChoice.title', lang) });
        await asked.waitFor({ timeout: UI_MS });
        const question = await asked.innerText();
        assert.ok(question.includes(await text('limits.fields.script', lang)), question);
        assert.ok(question.includes('第一夜'), question);
        assert.equal(await stored(), AGENT, 'nothing is written before the answer');
        await asked.getByRole('button', { name: await text('textChoice.keepMine', lang) }).click();
        await toastSince(page, mark, await text('heldSaves.stored', lang), { type: 'success', timeout: UI_MS });
        assert.equal(await stored(), typed);
      },
    },
    {
      what: 'says it did not run when the episode was deleted meanwhile',
      field: SCRIPT,
      lang: 'en-US',
      meanwhile: async (invoke, episode) => invoke('episode_delete', { id: episode.id }),
      async then({ page, mark, lang }) {
        const told = await toastSince(page, mark, await lead('heldSaves.notRun', lang), { type: 'error', timeout: UI_MS });
        assert.ok(told.includes(await text('errors.E_NOT_FOUND', lang)), told);
        assert.equal(await page.locator('[data-screen-failed]').count(), 0);
      },
    },
    {
      what: 'gives way to the script saved anew on the reopened page before it reached the store',
      field: SCRIPT,
      lang: 'zh-CN',
      meanwhile: async () => {},
      holdHeldSave: true,
      async then({ page, mark, lang, stored, typed, sent, until, letHeldSaveIn, addLine, save }) {
        const newer = await addLine('林夏：重新打开后又改了一句。');
        assert.notEqual(newer, typed);
        await save();
        await until(async () => (await stored()) === newer, 'the newer script to be stored');
        letHeldSaveIn();
        // What the page makes of the store's refusal: a line saying the held save was replaced, or a question.
        const replaced = await text('heldSaves.superseded', lang);
        const told = async () => (await shownSince(page, mark)).filter((shown) => shown.role === 'dialog' || shown.text.includes(replaced));
        await until(async () => (await told()).length > 0, 'the page to tell what became of the held save');
        const shown = await told();
        assert.deepEqual(
          shown.map(({ role, type }) => `${role} ${type}`),
          ['status info'],
          `the replaced save told, no question: ${JSON.stringify(shown)}`,
        );
        assert.equal(await stored(), newer, 'the later save stands');
        assert.equal(sent(), 2, 'the held save went once, the newer save once');
      },
    },
    {
      what: 'is the director’s own when it reaches the store while they type the script on the reopened page',
      field: SCRIPT,
      lang: 'en-US',
      meanwhile: async () => {},
      holdHeldSave: true,
      then: (seen) => ownWhileTyping({ ...seen, record: 'script' }),
    },
    {
      what: 'is the director’s own when it reaches the store while they type the description in the reopened asset editor',
      field: DESCRIPTION,
      lang: 'zh-CN',
      meanwhile: async () => {},
      holdHeldSave: true,
      then: (seen) => ownWhileTyping({ ...seen, record: 'description' }),
    },
  ];

  for (const { what, field, lang, meanwhile, holdHeldSave, then } of cases) {
    it(what, async () => {
      const browser = await launchBrowser({ locale: lang });
      const page = await browser.context.newPage();
      const { until } = journeyPage(() => page, `held-save-${lang}`);
      try {
        // A project of its own: its page opens this record.
        const setup = await agent();
        const project = await makeProject(setup, { title: `夜行列车 ${what}` });
        const record = await field.make(setup, project);
        const addLine = (line) => field.addLine(page, project, record, line);
        const save = () => field.save(page, lang);
        await signInOnPage(page, services.appUrl, account);
        const typed = await addLine('林夏：还没保存。');

        // The server is restarted under the page: the save meets a server that does not know it.
        services.appUrl = await services.restartApp();
        await save();
        await page.locator('[data-connection-notice="E_SESSION_ENDED"]').waitFor({ timeout: UI_MS });
        const saveButton = page.getByRole('button', { name: await text('common.save', lang), exact: true });
        await until(() => saveButton.isDisabled(), 'the save to be held');
        const invoke = await agent();
        await meanwhile(invoke, record);

        // The printed address, opened in this very tab (leaving the unsaved text, as asked).
        page.on('dialog', (dialog) => dialog.accept());
        const mark = await shownMark(page);
        let sent = 0;
        page.on('request', (request) => void (request.url().endsWith(`/ipc/${field.command}`) && (sent += 1)));
        // A slow way to the server: the held save reaches it only when the case lets it in.
        let letHeldSaveIn = () => {};
        const heldSaveIn = new Promise((resolve) => (letHeldSaveIn = resolve));
        if (holdHeldSave)
          await page.route(`**/ipc/${field.command}`, async (route) => {
            if (field.sentOf(JSON.parse(route.request().postData() ?? '{}')) === typed) await heldSaveIn;
            await route.continue();
          });
        await page.goto(services.appUrl);
        const stored = () => field.stored(invoke, record);
        await then({ page, mark, lang, stored, typed, sent: () => sent, until, letHeldSaveIn, addLine, save });
      } finally {
        await browser.close();
      }
    });
  }
});
