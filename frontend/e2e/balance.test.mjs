// The balance the sidebar shows after paid calls made from the character editor, against the real
// `velmora serve` and the stand-in cloud in Debian's headless Chromium: a voice heard in the
// voice picker and an AI description each spend credits, and the sidebar then shows what the
// account holds, read back through the commands.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { signedInAccount, signInOnPage } from './account.mjs';
import { launchBrowser, pageErrors } from './browser.mjs';
import { journeyPage, openRoute, UI_MS } from './journeyPage.mjs';
import { startServices } from './processes.mjs';
import { makeAsset, makeProject } from './production.mjs';
import { text } from './texts.mjs';

let services;
let browser;
let page;
let invoke;
let errors;
let project;

const { shot, until, dialog } = journeyPage(() => page, 'balance');
const shownBalance = async () => Number(await page.getByTitle(await text('nav.account')).locator('.font-mono').innerText());
const heldBalance = async () => (await invoke('auth_status')).credits;

before(async () => {
  services = await startServices();
  invoke = services.invoke;
  const account = await signedInAccount(invoke, services.cloud, { credits: 5000 });
  project = await makeProject(invoke, { title: '余额' });
  await makeAsset(invoke, project.id, { name: '阿岚' });
  browser = await launchBrowser({ locale: 'zh-CN' });
  page = await browser.context.newPage();
  errors = pageErrors(page);
  await signInOnPage(page, services.appUrl, account);
});

after(async () => {
  await browser?.close();
  await services?.stop();
});

describe('the sidebar shows what the account holds after a paid call in the character editor', () => {
  // what the director presses in the open editor, and the command it pays for
  const presses = [
    ['试听 in the voice picker', (editor) => editor.locator('[data-voice-row]:not([data-voice-row=""])').first().getByRole('button', { name: '试听' }), 'voice_tts'],
    ['AI 生成描述', async (editor) => editor.getByRole('button', { name: await text('ai.genDesc') }), 'asset_ai_suggest'],
  ];
  for (const [what, button, command] of presses) {
    it(what, async () => {
      const editor = dialog('阿岚');
      if (!(await editor.isVisible())) {
        await openRoute(page, `/p/${project.id}/assets`);
        await page.locator('[data-asset-card]').first().click({ timeout: UI_MS });
      }
      const before = await heldBalance();
      await until(async () => (await shownBalance()) === before, `the sidebar to show ${before}`);
      const answered = page.waitForResponse((response) => response.url().includes(`/ipc/${command}`), { timeout: UI_MS });
      await (await button(editor)).click({ timeout: UI_MS });
      assert.equal((await answered).status(), 200, `${command} answered`);
      const after = await heldBalance();
      assert.ok(after < before, `${command} spent credits: ${before} → ${after}`);
      await until(async () => (await shownBalance()) === after, `the sidebar to show ${after}, not ${await shownBalance()}`);
      await shot(command);
    });
  }

  it('threw no uncaught error in the page on the way', () => {
    assert.deepEqual(errors.map(String), []);
  });
});
