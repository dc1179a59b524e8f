// Texts the page could not store outlive the tab that typed them, against the real `velmora
// serve` in Debian's headless Chromium: two tabs typing in one script, both closed, and a tab
// gone without a word (its renderer crashed); then kept texts that the store has moved past
// (grown around them, or a question about them closed) are offered while they differ from it,
// until declined or answered by the same tab's newer stored typing.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { signedInAccount, signInOnPage } from './account.mjs';
import { launchBrowser } from './browser.mjs';
import { atRoute, journeyPage, UI_MS } from './journeyPage.mjs';
import { makeEpisode, makeProject } from './production.mjs';
import { startServices } from './processes.mjs';
import { anotherTab } from './tabs.mjs';

// Long enough for a question to have come, had it been going to.
const NO_QUESTION_MS = 2500;
const STORED = '场1 夜。站台。';

let services;
let browser;
let page;
let invoke;
let account;

const { until } = journeyPage(() => page, 'kept-texts');
const pause = (ms) => new Promise((r) => setTimeout(r, ms));
const scriptOf = (target) => target.locator('[data-episode-editor] textarea');
const keptQuestion = (target) => target.getByRole('dialog').filter({ hasText: '上次未能保存的「剧本」回来了' });

/** A project of its own whose one episode holds the script `STORED`. */
async function scriptedEpisode(title) {
  const project = await makeProject(invoke, { title });
  const episode = await makeEpisode(invoke, project.id, title);
  await invoke('episode_update', { id: episode.id, patch: { script: STORED } });
  return { route: `/p/${project.id}/episodes`, episode };
}

const storedScript = async (episode) => (await invoke('episode_get', { id: episode.id })).script;

/** A tab erases `erase` characters at the end of the script, types `words` there and holds still until the page has kept them. */
async function typeInTab(route, words, erase = 0) {
  const tab = await anotherTab(page, services.appOrigin, route);
  await scriptOf(tab).click();
  await tab.keyboard.press('Control+End');
  for (let i = 0; i < erase; i += 1) await tab.keyboard.press('Backspace');
  await tab.keyboard.type(words);
  const typed = await scriptOf(tab).inputValue();
  await until(
    () =>
      tab.evaluate(
        (text) => Object.keys(localStorage).some((key) => key.startsWith('vm.kept.') && JSON.parse(localStorage.getItem(key)).text === text),
        typed,
      ),
    'the typing to be kept',
  );
  return tab;
}

/**
 * The journey's own tab opens the script afresh (a reload reads what is stored now). The address
 * changes and the page reloads in one step: typing left in the field would otherwise have the
 * page ask before leaving, and the reload would bring back the script left.
 */
async function openScript(route) {
  await page.evaluate((hash) => {
    location.hash = hash;
    location.reload();
  }, `#${route}`);
  await atRoute(page, route);
  await page.waitForLoadState('load');
  await scriptOf(page).waitFor({ timeout: UI_MS });
}

/** Answers the kept-text questions as they come with `answers`, returning the kept text each showed. */
async function answerQuestions(answers) {
  const shown = [];
  for (const answer of answers) {
    const asked = keptQuestion(page);
    await asked.waitFor({ timeout: UI_MS });
    const mine = () => asked.locator('[data-text-choice=mine]').inputValue();
    const text = await mine();
    shown.push(text);
    await asked.getByRole('button', { name: answer }).click();
    // The next question takes this one's place in the same dialog.
    await until(async () => (await asked.count()) === 0 || (await mine()) !== text, 'the question to be answered');
  }
  return shown;
}

async function noQuestion(what) {
  await pause(NO_QUESTION_MS);
  assert.equal(await keptQuestion(page).count(), 0, what);
}

before(async () => {
  services = await startServices();
  invoke = services.invoke;
  account = await signedInAccount(invoke, services.cloud);
  browser = await launchBrowser();
  page = await browser.context.newPage();
  page.on('dialog', (dialog) => dialog.accept());
  await signInOnPage(page, services.appUrl, account);
});

after(async () => {
  await browser?.close();
  await services?.stop();
});

describe('kept texts', () => {
  it('two tabs with unsaved typing in one script, both closed: both typings are offered, and neither is lost by choosing both', async () => {
    const { route, episode } = await scriptedEpisode('两个标签');
    const typed = ['\n场2 甲写的', '\n场3 乙写的'];
    const tabs = [];
    for (const words of typed) tabs.push(await typeInTab(route, words));
    for (const tab of tabs) await tab.close({ runBeforeUnload: false });
    assert.equal(await storedScript(episode), STORED, 'nothing was stored by the closes');

    await openScript(route);
    const offered = await answerQuestions(['保留我的', '保留我的']);
    assert.deepEqual(offered.sort(), typed.map((words) => STORED + words).sort(), 'each tab’s typing was offered');
    // The second choice is in the field; the first waits for the next open beside what is stored.
    await until(async () => (await scriptOf(page).inputValue()) === offered[1], 'the second chosen text in the field');
    await scriptOf(page).focus();
    await page.keyboard.press('Control+s');
    await until(async () => (await storedScript(episode)) === offered[1], 'the second chosen text to be stored');
    await openScript(route);
    assert.deepEqual(await answerQuestions(['保留已存的']), [offered[0]], 'the first chosen text was offered again');
  });

  it('a tab gone without a word (its renderer crashed) leaves its typing to the next open', async () => {
    const { route } = await scriptedEpisode('崩溃');
    const tab = await typeInTab(route, '\n场2 崩溃前');
    const session = await browser.context.newCDPSession(tab);
    const crashed = new Promise((resolve) => tab.once('crash', resolve));
    // The renderer dies before it can answer.
    session.send('Page.crash').catch(() => {});
    await crashed;
    await openScript(route);
    await until(async () => (await scriptOf(page).inputValue()) === `${STORED}\n场2 崩溃前`, 'the crashed tab’s typing in the field');
    await tab.close({ runBeforeUnload: false }).catch(() => {});
  });

  // A kept text goes only once stored or declined: a stored text that contains it is no answer,
  // nor is a closed question; the director's own newer typing stored in the same tab is.
  const changes = [
    {
      name: 'a shortened line, the stored text then grown around it',
      erase: 3,
      storedLater: `${STORED}灯灭了。`,
      kept: '场1 夜。',
    },
    {
      name: 'a deleted last scene, the stored script then grown past it',
      script: `${STORED}\n场2 晨。`,
      erase: 6,
      storedLater: `${STORED}\n场2 晨。林夏醒来。`,
      kept: STORED,
    },
    { name: 'a question closed, then another open', words: '\n场2 我的', storedLater: '代理改写的剧本', closeFirst: true },
  ];
  for (const { name, script, words = '', erase = 0, storedLater, kept, closeFirst } of changes) {
    it(`a kept text is offered while it differs from the store: ${name}`, async () => {
      const { route, episode } = await scriptedEpisode(name);
      if (script) await invoke('episode_update', { id: episode.id, patch: { script } });
      const tab = await typeInTab(route, words, erase);
      await tab.close({ runBeforeUnload: false });
      await invoke('episode_update', { id: episode.id, patch: { script: storedLater } });
      const mine = kept ?? `${STORED}${words}`;
      await openScript(route);
      if (closeFirst) {
        assert.deepEqual(await answerQuestions(['关闭']), [mine]);
        assert.equal(await scriptOf(page).inputValue(), storedLater, 'closing the question changed nothing');
        await openScript(route);
      }
      assert.deepEqual(await answerQuestions(['保留已存的']), [mine], 'the kept text was offered beside the stored one');
      assert.equal(await storedScript(episode), storedLater, 'nothing was written unasked');
      await openScript(route);
      await noQuestion('declined, it is not offered again');
    });
  }

  it('a kept text whose question was closed is answered by newer typing of the field that went with its tab', async () => {
    const { route, episode } = await scriptedEpisode('关闭后关标签');
    const older = await typeInTab(route, '\n场2 旧的');
    await older.close({ runBeforeUnload: false });
    await invoke('episode_update', { id: episode.id, patch: { script: '代理改写的剧本' } });
    // A second tab is offered the older typing, closes the question, types newer text and is closed.
    const tab = await anotherTab(page, services.appOrigin, route);
    const asked = keptQuestion(tab);
    await asked.waitFor({ timeout: UI_MS });
    assert.equal(await asked.locator('[data-text-choice=mine]').inputValue(), `${STORED}\n场2 旧的`);
    await asked.getByRole('button', { name: '关闭' }).click();
    await asked.waitFor({ state: 'detached', timeout: UI_MS });
    await scriptOf(tab).click();
    await tab.keyboard.press('Control+End');
    await tab.keyboard.type('，导演新写的');
    // The browser asks before the tab goes with unsaved typing; the director leaves.
    tab.on('dialog', (dialog) => dialog.accept());
    const closed = tab.waitForEvent('close');
    await tab.close({ runBeforeUnload: true });
    await closed;

    await openScript(route);
    await until(async () => (await scriptOf(page).inputValue()) === '代理改写的剧本，导演新写的', 'the newer typing back in the field');
    await noQuestion('the older typing is not offered against the newer typing');
  });

  it('a kept text whose question was closed is answered by the same tab’s newer typing of the field, once stored', async () => {
    const { route, episode } = await scriptedEpisode('关闭后再写');
    const tab = await typeInTab(route, '\n场2 旧的');
    await tab.close({ runBeforeUnload: false });
    await invoke('episode_update', { id: episode.id, patch: { script: '代理改写的剧本' } });
    await openScript(route);
    assert.deepEqual(await answerQuestions(['关闭']), [`${STORED}\n场2 旧的`]);
    await scriptOf(page).click();
    await page.keyboard.press('Control+End');
    await page.keyboard.type('，导演新写的');
    await page.keyboard.press('Control+s');
    await until(async () => (await storedScript(episode)) === '代理改写的剧本，导演新写的', 'the newer typing to be stored');
    await openScript(route);
    await noQuestion('the older typing is not offered against the newer stored typing');
    assert.equal(await scriptOf(page).inputValue(), '代理改写的剧本，导演新写的');
    const left = await page.evaluate(
      (id) => Object.keys(localStorage).filter((key) => key.startsWith(`vm.kept.episode.${id}.`)).length,
      episode.id,
    );
    assert.equal(left, 0, 'the answered kept text is gone from the storage');
  });
});
