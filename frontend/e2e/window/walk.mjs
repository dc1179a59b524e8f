// The walk of the real desktop window: `velmora` opens its WebKitGTK window on a private X
// display, a person signs in on it, a project holds a take generated through the stand-in,
// and the walk moves through every screen of SCREENS, saving a picture of each in
// build/artifacts/. A screen counts only when the page reported no uncaught error there.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { newAccount } from '../account.mjs';
import { startCloud, VELMORA_BIN } from '../processes.mjs';
import { generateTake, makeProduction } from '../production.mjs';
import { coverShown, mountTakeProbe, removeTakeProbe, videoPlays } from './checks.mjs';
import {
  answerConfirmationInPage,
  confirmationInPage,
  focusAtEndInPage,
  invokeOffline,
  pressCloseButton,
  pressKey,
  pressOnScreen,
  typeAtEndInPage,
  typeThenClose,
} from './closing.mjs';
import {
  dialogShowing,
  dialogsInPage,
  exportAt1080,
  ffmpegWritingIn,
  focusButtonInPage,
  holdsRepeatedInPage,
  pressButtonInPage,
  pressesReachInPage,
  savingIn,
  startExportInPage,
  timelineOf,
  typeRepeatedInPage,
  until,
} from './closeQuestions.mjs';
import { goTo, signInOnWindow, startWindow } from './desktop.mjs';
import { keptInPage, webProcessesOf } from './pageProcess.mjs';
import { characterWithImage } from './imageEditing.mjs';
import { startDisplay } from './display.mjs';
import { SCREENS } from './screens.mjs';

const artifacts = join(dirname(VELMORA_BIN), 'artifacts');
// The window stores what is pending within ten seconds of its close, then ends its session.
const CLOSE_MS = 30_000;
// A window just started on a busy machine may take a while to show its first screen's data.
const SHOWS_MS = 30_000;
// A render of a few seconds of video at 1080P, on a machine busy with other work.
const SHORT_RENDER_MS = 300_000;
const RENDER_QUESTION = /退出会停止导出|Quitting stops the export/;
const UNSTORED_QUESTION = /未能保存|could not be stored/;
const TEXT_QUESTION = /已在别处更改|changed elsewhere/;
const KEEP_MINE = ['保留我的', 'Keep mine'];
const STOP_AND_QUIT = ['停止导出并退出', 'Stop the export and quit'];
let dir;
let display;
let cloud;
let app;
let saving;
const data = {};

/** Resolves once `selector` matches in `page`; fails naming `what` after SHOWS_MS. */
const shows = (page, selector, what) =>
  page.waitFor((s) => document.querySelector(s) !== null, selector, { what, timeout: SHOWS_MS });

/** Leaves the focused field of the shot's action, which stores it; resolves once the store holds `typed` at its end. */
async function leaveFieldStored(typed, what) {
  await app.page.evaluate(() => {
    document.activeElement?.blur();
    return null;
  });
  const stored = async () => (await app.invoke('shot_list', { episodeId: data.episode.id }))[0].action_prompt.endsWith(typed);
  await until(stored, what, SHOWS_MS);
}

const picture = async (name) => writeFileSync(join(artifacts, `window-${name}.png`), await app.page.snapshot());

function assertNoUncaughtErrors(since, where) {
  const errors = app.page.uncaughtErrors(since);
  assert.deepEqual(
    errors.map((e) => `${e.text} (${e.url ?? ''}:${e.line ?? ''})`),
    [],
    `uncaught errors ${where}`,
  );
}

before(async () => {
  mkdirSync(artifacts, { recursive: true });
  dir = mkdtempSync(join(tmpdir(), 'velmora-window-'));
  display = await startDisplay();
  cloud = await startCloud(join(dir, 'cloud'));
  app = await startWindow({ display: display.name, dataDir: join(dir, 'app') });
});

after(async () => {
  if (app) writeFileSync(join(artifacts, 'window-walk.log'), app.output());
  await app?.stop();
  await cloud?.stop();
  await display?.stop();
  if (dir) rmSync(dir, { recursive: true, force: true });
});

describe('the desktop window', () => {
  it('signs a person in on its sign-in screen', async () => {
    const since = Date.now();
    await app.invoke('settings_set', { key: 'server_base_url', value: cloud.control.apiBase });
    const account = newAccount({ prefix: 'window' });
    // A video costs more than the sign-up credits.
    await cloud.control.createUser({ ...account, credits: 100_000 });
    await picture('login');
    await signInOnWindow(app.page, account);
    assert.equal((await app.invoke('auth_status')).logged_in, true);
    assertNoUncaughtErrors(since, 'while signing in');
  });

  it('holds a project whose shot has a take generated through the stand-in', async () => {
    Object.assign(data, await makeProduction(app.invoke, { title: '夜行列车 Night Train' }));
    data.take = await generateTake(app.invoke, data.shot.id);
    assert.ok(data.take.file_path, 'the take is a stored file');
    // The timeline editor shows the take once it lies on the project's timeline.
    const timeline = await app.invoke('edit_auto_import', { projectId: data.project.id });
    assert.equal(timeline.clips.length, 1, 'the take lies on the timeline');
  });

  it('holds a character with a reference image to edit', async () => {
    data.character = await characterWithImage(app.invoke, data.project.id);
    data.invoke = app.invoke;
  });

  it('plays the stored take and extracts a cover from it inside the window', async () => {
    const root = await app.invoke('storage_root');
    // The URL the page builds for a stored file in the window (the bridge's media paths).
    const url = `http://asset.localhost/${encodeURIComponent(`${root}/${data.take.file_path}`)}`;
    const probe = await mountTakeProbe(app.page, url);
    try {
      const played = await videoPlays(probe.video).run(app.page);
      assert.ok(played.advanced > 0 && played.width > 0, JSON.stringify(played));
      await coverShown(probe.cover).run(app.page);
      await picture('take-probe');
    } finally {
      await removeTakeProbe(app.page);
    }
  });

  for (const screen of SCREENS) {
    it(`shows the ${screen.name} screen without an uncaught error`, async () => {
      const since = Date.now();
      await goTo(app.page, screen.route(data));
      if (screen.click) {
        await shows(app.page, screen.click, screen.click);
        await app.page.evaluate((selector) => {
          document.querySelector(selector).click();
          return null;
        }, screen.click);
      }
      const shown = typeof screen.shows === 'function' ? screen.shows(data) : screen.shows;
      await shows(app.page, shown, `${screen.name}: ${shown}`);
      for (const check of screen.checks) await check.run(app.page, data);
      await picture(screen.name);
      assertNoUncaughtErrors(since, `on ${screen.name}`);
    });
  }

  it('would notice an uncaught exception or an unhandled rejection in the page', async () => {
    const since = Date.now();
    await app.page.evaluate(() => {
      setTimeout(() => {
        throw new Error('walk: thrown on purpose');
      });
      void Promise.reject(new Error('walk: rejected on purpose'));
      return null;
    });
    await new Promise((r) => setTimeout(r, 500));
    const texts = app.page.uncaughtErrors(since).map((e) => e.text);
    assert.ok(
      texts.some((t) => t.includes('thrown on purpose')),
      JSON.stringify(texts),
    );
    assert.ok(
      texts.some((t) => t.includes('rejected on purpose')),
      JSON.stringify(texts),
    );
  });

  it('stores typing and lists its data with the network gone', async () => {
    const { page } = app;
    const field = '[data-shot-action]';
    const typed = '，断网时写的';
    await goTo(page, `/p/${data.project.id}/shots?ep=${data.episode.id}`);
    await shows(page, field, 'the shot editor');
    // What WebKitGTK fires when the machine's network goes: the page talks to its own program only.
    await page.evaluate(() => {
      window.dispatchEvent(new Event('offline'));
      return null;
    });
    try {
      assert.ok(await page.evaluate(typeAtEndInPage, { selector: field, text: typed }));
      await leaveFieldStored(typed, 'the typing left offline to be stored');
      // A screen opened meanwhile lists what the project holds.
      await goTo(page, `/p/${data.project.id}/assets`);
      await page.waitFor(() => document.querySelector('main')?.textContent.includes('阿岚'), null, {
        what: 'the assets listed offline',
        timeout: SHOWS_MS,
      });
    } finally {
      await page.evaluate(() => {
        window.dispatchEvent(new Event('online'));
        return null;
      });
    }
  });

  it('loads its page again where it was when the page’s process ends, and the typing on its way comes back', async () => {
    const field = '[data-shot-action]';
    const typed = '，页面崩溃前写的';
    const route = `#/p/${data.project.id}/shots?ep=${data.episode.id}`;
    await goTo(app.page, `/p/${data.project.id}/shots?ep=${data.episode.id}`);
    await shows(app.page, field, 'the shot editor');
    assert.ok(await app.page.evaluate(typeAtEndInPage, { selector: field, text: typed }));
    // Still in the field, unstored: only what the page kept of it can bring it back.
    const kept = { kind: 'shot', id: data.shot.id, field: 'action_prompt', typed };
    await until(() => app.page.evaluate(keptInPage, kept), 'the typing kept by the page', SHOWS_MS);
    const since = app.output().length;
    for (const pid of webProcessesOf(app.pid)) process.kill(pid, 'SIGKILL');
    await until(async () => app.output().slice(since).includes('loading the page again'), 'the window to load its page again', SHOWS_MS);
    await app.reconnect();
    assert.equal(await app.page.evaluate(() => location.hash), route);
    await shows(app.page, field, 'the shot editor, loaded again');
    await until(
      async () => (await app.page.evaluate((s) => document.querySelector(s)?.value ?? '', field)).endsWith(typed),
      'the typing back in its field',
      SHOWS_MS,
    );
    // The field entered and left again stores it, as it would have before.
    assert.ok(await app.page.evaluate(focusAtEndInPage, { selector: field }));
    await leaveFieldStored(typed, 'the typing stored');
  });

  it('asks before its close button gives up an unsaved script, and stores a focused shot text as it closes, cleanly', async () => {
    // A window of its own whose GTK warnings are fatal: a close that touched a widget GTK had
    // already destroyed would abort it.
    await app.stop();
    app = await startWindow({ display: display.name, dataDir: join(dir, 'app'), env: { G_DEBUG: 'fatal-warnings' } });
    const { page } = app;
    const script = '[data-episode-editor] textarea';
    await goTo(page, `/p/${data.project.id}/episodes`);
    await shows(page, script, 'the script editor');
    assert.ok(await page.evaluate(typeAtEndInPage, { selector: script, text: '\n林夏：还没保存。' }));
    await pressCloseButton(display.name);
    await shows(page, '[role=dialog]', 'the question about the unsaved script');
    // The window speaks the system's language.
    assert.match(await page.evaluate(confirmationInPage), /未保存的修改|unsaved changes/);
    assert.ok(await page.evaluate(answerConfirmationInPage, { names: ['取消', 'Cancel'] }));
    await page.waitFor(() => document.querySelector('[role=dialog]') === null, null, { what: 'the question to close' });
    assert.equal(await Promise.race([app.ended, new Promise((r) => setTimeout(() => r('open'), 1000))]), 'open');

    // Leaving the episode asks as well; the director gives the script up and edits a shot.
    await goTo(page, `/p/${data.project.id}/shots?ep=${data.episode.id}`);
    await shows(page, '[role=dialog]', 'the question about leaving the script');
    assert.ok(await page.evaluate(answerConfirmationInPage, { names: ['确认', 'Confirm'] }));
    await shows(page, '[data-shot-action]', 'the shot editor');
    assert.ok(await page.evaluate(typeAtEndInPage, { selector: '[data-shot-action]', text: '，窗外下着雪' }));
    await pressCloseButton(display.name);
    assert.equal(await app.closesWithin(CLOSE_MS), 0, app.output());
    assert.doesNotMatch(app.output(), /CRITICAL|invalid unclassed pointer/);
    const [shot] = await invokeOffline(join(dir, 'app'), 'shot_list', { episodeId: data.episode.id });
    assert.ok(shot.action_prompt.endsWith('，窗外下着雪'), shot.action_prompt);
    const [episode] = await invokeOffline(join(dir, 'app'), 'episode_list', { projectId: data.project.id });
    assert.ok(!(episode.script ?? '').includes('还没保存'), 'the script given up is not stored');
  });

  it('closed over a typed asset description and told to leave, as its question said it loses the typing: none comes back at the next start', async () => {
    const desc = '[role=dialog] textarea[name=desc]';
    const openCharacter = async (page) => {
      await goTo(page, `/p/${data.project.id}/assets`);
      const card = `[data-asset-card="${data.character.id}"]`;
      await shows(page, card, 'the character’s card');
      await page.evaluate((s) => {
        document.querySelector(s)?.click();
        return null;
      }, card);
      await shows(page, desc, 'the asset editor');
    };
    await app.stop();
    app = await startWindow({ display: display.name, dataDir: join(dir, 'app') });
    await openCharacter(app.page);
    assert.ok(await app.page.evaluate(typeAtEndInPage, { selector: desc, text: '，戴着旧怀表' }));
    await pressCloseButton(display.name);
    await dialogShowing(app.page, /这个素材有未保存的修改|unsaved changes/, 'the question about the unsaved description');
    await pressOnScreen(display.name, app.page, { names: ['确认', 'Confirm'], within: '[role=dialog]' }, 'leaving the description');
    assert.equal(await app.closesWithin(CLOSE_MS), 0, app.output());

    app = await startWindow({ display: display.name, dataDir: join(dir, 'app') });
    await openCharacter(app.page);
    const stored = (await app.invoke('asset_get', { id: data.character.id })).desc_prompt;
    assert.equal(await app.page.evaluate((s) => document.querySelector(s).value, desc), stored, 'the description as stored');
    await app.stop();
  });

  it('stores every key typed 0.1 s before its close button is pressed, in each of 20 closes', async (t) => {
    const field = '[data-shot-action]';
    const lost = [];
    const closings = [];
    for (let round = 0; round < 20; round += 1) {
      app = await startWindow({ display: display.name, dataDir: join(dir, 'app') });
      await goTo(app.page, `/p/${data.project.id}/shots?ep=${data.episode.id}`);
      await shows(app.page, field, 'the shot editor');
      assert.ok(await app.page.evaluate(focusAtEndInPage, { selector: field }));
      const typed = ` snow ${round} falls`;
      await typeThenClose(display.name, typed, 0.1);
      const pressed = Date.now();
      assert.equal(await app.closesWithin(CLOSE_MS), 0, app.output());
      closings.push(Date.now() - pressed);
      const [shot] = await invokeOffline(join(dir, 'app'), 'shot_list', { episodeId: data.episode.id });
      if (!shot.action_prompt.endsWith(typed)) lost.push(`round ${round}: …${shot.action_prompt.slice(-24)}`);
    }
    closings.sort((a, b) => a - b);
    t.diagnostic(`close to exit (ms): min ${closings[0]}, median ${closings[10]}, max ${closings.at(-1)}`);
    assert.deepEqual(lost, [], 'closes that lost typed keys');
  });

  it('lets a question about a render go once the render has ended under it, and shows the end', async () => {
    saving = savingIn(join(dir, 'saving'));
    await app.stop();
    app = await startWindow({ display: display.name, dataDir: join(dir, 'app'), env: saving.env });
    await timelineOf(app.invoke, data.project.id, 4);
    await goTo(app.page, `/p/${data.project.id}/editor`);
    await exportAt1080(app.page);
    await pressCloseButton(display.name);
    await dialogShowing(app.page, RENDER_QUESTION, 'the question about the render');
    await until(
      async () => !(await app.page.evaluate(dialogsInPage)).some((text) => RENDER_QUESTION.test(text)),
      'the question to go once the render ended',
      SHORT_RENDER_MS,
    );
    await dialogShowing(app.page, /导出完成|Export complete/, 'the end of the render');
    assert.equal(await Promise.race([app.ended, new Promise((r) => setTimeout(() => r('open'), 1000))]), 'open');
    assert.equal(readdirSync(saving.downloads).filter((name) => name.endsWith('.mp4')).length, 1, 'the video');
  });

  it('closed during a render, says quitting stops it, stops it with no ffmpeg left, and the next start tells it', async () => {
    for (const name of readdirSync(saving.downloads)) rmSync(join(saving.downloads, name));
    // Ten minutes of video at 1080P: still rendering whatever the machine's pace.
    await timelineOf(app.invoke, data.project.id, 600);
    assert.ok(await app.page.evaluate(pressButtonInPage, { names: ['完成', 'Done'], within: '[role=dialog]' }));
    await exportAt1080(app.page);
    await until(() => ffmpegWritingIn(saving.downloads).length > 0, 'ffmpeg to render', SHOWS_MS);
    await pressCloseButton(display.name);
    const question = await dialogShowing(app.page, RENDER_QUESTION, 'the question about the render');
    assert.doesNotMatch(question, /离开编辑器|leave the editor/);
    await pressOnScreen(display.name, app.page, { names: STOP_AND_QUIT, within: '[role=dialog]' }, 'stopping the export');
    assert.equal(await app.closesWithin(CLOSE_MS), 0, app.output());
    assert.deepEqual(ffmpegWritingIn(saving.downloads), [], 'ffmpeg ran on after the window had gone');
    assert.deepEqual(readdirSync(saving.downloads), [], 'neither a video nor a part of one');

    app = await startWindow({ display: display.name, dataDir: join(dir, 'app'), env: saving.env });
    const told = await dialogShowing(app.page, /未能生成|never written/, 'the word about the unfinished render');
    assert.match(told, /夜行列车 Night Train/);
    assert.match(told, /\.mp4/);
    assert.ok(await app.page.evaluate(pressButtonInPage, { names: ['稍后', 'Later'], within: '[role=dialog]' }));
  });

  // The window's close pressed while a text question is open, its questions answered in either
  // order, with a video exporting or none: the close's question is drawn on top, none says the
  // typing could not be stored once "Keep mine" has stored it, and a render is still asked about.
  const overQuestion = [
    { first: 'close', rendering: false },
    { first: 'text', rendering: false },
    { first: 'close', rendering: true },
    { first: 'text', rendering: true },
  ];
  // The render these rows close over is running still: what the close must ask about.
  const stillRendering = async () => {
    const { render } = await app.invoke('edit_get', { projectId: data.project.id });
    assert.equal(render?.state, 'running', `the render before the close: ${JSON.stringify(render)}`);
  };
  for (const [round, { first, rendering }] of overQuestion.entries()) {
    const during = rendering ? 'during a render' : 'with no render';
    it(`closed over a text question ${during}, the ${first} question answered first: the close's question on top, every question true`, async () => {
      const field = '[data-shot-action]';
      const { page } = app;
      if (rendering) {
        for (const name of readdirSync(saving.downloads)) rmSync(join(saving.downloads, name));
        // Ten minutes of video at 1080P, begun away from the editor: still rendering at the close.
        await timelineOf(app.invoke, data.project.id, 600);
        await app.page.evaluate(startExportInPage, { projectId: data.project.id, destPath: join(saving.downloads, `over-${round}.mp4`), height: 1080 });
        await until(() => ffmpegWritingIn(saving.downloads).length > 0, 'ffmpeg to render', SHOWS_MS);
      }
      await goTo(page, `/p/${data.project.id}/shots?ep=${data.episode.id}`);
      await shows(page, field, 'the shot editor');
      const [{ action_prompt: before }] = await app.invoke('shot_list', { episodeId: data.episode.id });
      const typed = `，雾里有灯 ${round}`;
      assert.ok(await page.evaluate(typeAtEndInPage, { selector: field, text: typed }));
      await app.invoke('shot_update', { id: data.shot.id, patch: { action_prompt: `别处写的动作 ${round}` } });
      // Leaving the field stores its typing, which the store refuses as moved: a text question.
      await page.evaluate(() => {
        document.activeElement?.blur();
        return null;
      });
      await dialogShowing(page, TEXT_QUESTION, 'the text question');
      // The keyboard's focus on its "Keep mine", as the Tab key leaves it.
      assert.ok(await page.evaluate(focusButtonInPage, { names: KEEP_MINE, within: '[role=dialog]' }));

      if (rendering) await stillRendering();
      await pressCloseButton(display.name);
      await dialogShowing(page, UNSTORED_QUESTION, 'the close’s question');
      assert.ok(await page.evaluate(pressesReachInPage, { pattern: UNSTORED_QUESTION.source }), 'the close’s question is under the text question');
      assert.ok(!(await page.evaluate(pressesReachInPage, { pattern: TEXT_QUESTION.source })), 'the text question is over the close’s');
      if (first === 'close') {
        await until(() => page.evaluate(pressButtonInPage, { names: ['返回', 'Go back'], within: '[role=dialog]' }), 'going back', SHOWS_MS);
        assert.equal(await Promise.race([app.ended, new Promise((r) => setTimeout(() => r('open'), 1000))]), 'open');
        await until(() => page.evaluate(pressesReachInPage, { pattern: TEXT_QUESTION.source }), 'the text question on top again', SHOWS_MS);
        await until(() => page.evaluate(pressButtonInPage, { names: KEEP_MINE, within: '[role=dialog]' }), 'keeping mine', SHOWS_MS);
        const stored = async () => (await app.invoke('shot_list', { episodeId: data.episode.id }))[0].action_prompt === `${before}${typed}`;
        await until(stored, 'the typing stored by "Keep mine"', SHOWS_MS);
        if (rendering) await stillRendering();
        await pressCloseButton(display.name);
      } else {
        // Under the close's question: once the typing is stored, that question has no reason left.
        await pressKey(display.name, 'Return');
      }
      if (rendering) {
        // What is left to ask is the render alone: nothing says the typing could not be stored.
        const question = await dialogShowing(page, RENDER_QUESTION, 'the question about the render');
        assert.match(question, new RegExp(`over-${round}\\.mp4`));
        assert.ok(!(await page.evaluate(dialogsInPage)).some((text) => UNSTORED_QUESTION.test(text) || TEXT_QUESTION.test(text)));
        await pressOnScreen(display.name, page, { names: STOP_AND_QUIT, within: '[role=dialog]' }, 'stopping the export');
      }
      // Nothing is left to ask: the close goes on.
      assert.equal(await app.closesWithin(CLOSE_MS), 0, app.output());
      assert.deepEqual(ffmpegWritingIn(saving.downloads), [], 'ffmpeg ran on after the window had gone');
      const [shot] = await invokeOffline(join(dir, 'app'), 'shot_list', { episodeId: data.episode.id });
      assert.equal(shot.action_prompt, `${before}${typed}`);

      // The next case, and the next test, begin in an open window, the stopped render told.
      app = await startWindow({ display: display.name, dataDir: join(dir, 'app'), env: saving.env });
      if (rendering) {
        await dialogShowing(app.page, /未能生成|never written/, 'the word about the unfinished render');
        assert.ok(await app.page.evaluate(pressButtonInPage, { names: ['稍后', 'Later'], within: '[role=dialog]' }));
      }
    });
  }

  // Typing the store cannot take at the close: the window says so, lets the director go back,
  // quits only when told, and the next start offers the typing again.
  const unstored = [
    {
      name: 'a text-choice question on screen',
      // Written elsewhere while the field holds typing: storing it at the close asks which stays.
      make: async (page, field) => {
        const typed = await page.evaluate(typeAtEndInPage, { selector: field, text: '，窗外起了雾' });
        await app.invoke('shot_update', { id: data.shot.id, patch: { action_prompt: '别处写的动作' } });
        return typed;
      },
      typed: (before) => `${before}，窗外起了雾`,
      // Typed over a text stored since: offered beside it.
      comesBack: async (page, field, typed) => {
        await dialogShowing(page, /上次未能保存|unsaved .* from last time/, 'the kept text offered beside the stored one');
        const mine = await page.evaluate(() => document.querySelector('[role=dialog] [data-text-choice=mine]')?.value);
        assert.equal(mine, typed);
        assert.ok(await page.evaluate(pressButtonInPage, { names: ['保留我的', 'Keep mine'], within: '[role=dialog]' }));
      },
    },
    {
      name: 'a text over its field’s limit',
      // Past the field's limit of 50 000 characters, whatever it held before.
      make: (page, field) => page.evaluate(typeRepeatedInPage, { selector: field, char: '长', count: 50_001 }),
      typed: (before) => `${before}${'长'.repeat(50_001)}`,
      // Typed over the text still stored: it comes back in the field as it was.
      comesBack: (page, field, typed, before) =>
        until(() => page.evaluate(holdsRepeatedInPage, { selector: field, start: before, char: '长', count: 50_001 }), 'the kept text in its field', SHOWS_MS),
    },
  ];
  for (const { name, make, typed, comesBack } of unstored) {
    it(`closed with ${name}, says so, lets the director go back, quits only when told, and offers the text at the next start`, async () => {
      const field = '[data-shot-action]';
      await goTo(app.page, `/p/${data.project.id}/shots?ep=${data.episode.id}`);
      await shows(app.page, field, 'the shot editor');
      // What the field holds before the typing: the stored text (a long one shows only its start).
      const [{ action_prompt: before }] = await app.invoke('shot_list', { episodeId: data.episode.id });
      assert.ok(await make(app.page, field));
      for (const [answer, outcome] of [
        [['返回', 'Go back'], 'open'],
        [['仍要退出', 'Quit anyway'], 0],
      ]) {
        await pressCloseButton(display.name);
        await dialogShowing(app.page, UNSTORED_QUESTION, 'the question about the unstored text');
        await pressOnScreen(display.name, app.page, { names: answer, within: '[role=dialog]' }, `answering ${answer[0]}`);
        const ended = await Promise.race([app.ended, new Promise((r) => setTimeout(() => r('open'), outcome === 'open' ? 1000 : CLOSE_MS))]);
        assert.equal(ended, outcome, app.output());
        // The next close must be asked anew, not answered by this question still on screen.
        if (outcome === 'open') {
          await until(
            async () => !(await app.page.evaluate(dialogsInPage)).some((text) => UNSTORED_QUESTION.test(text)),
            'the question to go once answered',
            SHOWS_MS,
          );
        }
      }
      const [shot] = await invokeOffline(join(dir, 'app'), 'shot_list', { episodeId: data.episode.id });
      assert.notEqual(shot.action_prompt, typed(before), 'the unstored text was stored');

      app = await startWindow({ display: display.name, dataDir: join(dir, 'app') });
      await goTo(app.page, `/p/${data.project.id}/shots?ep=${data.episode.id}`);
      await shows(app.page, field, 'the shot editor');
      await comesBack(app.page, field, typed(before), before);
    });
  }

});
