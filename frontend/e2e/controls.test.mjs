// Presses, drags and rows that must not go astray, against the real `velmora serve` and the
// stand-in cloud in Debian's headless Chromium: double clicks on a queued task's 取消 that turns
// into 重试 under the pointer, presses on 取消 just after a new task arrived above the row, a
// press dragged out of a long shot text, Back after a cancelled typed address, and rows damaged
// in the database file that must leave the rest of their screens (the workbench's counts among
// them) usable.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { signedInAccount, signInOnPage } from './account.mjs';
import { launchBrowser, pageErrors } from './browser.mjs';
import { journeyPage, openRoute, UI_MS } from './journeyPage.mjs';
import { pauseUntil, pressAt } from './presses.mjs';
import { startServices } from './processes.mjs';
import { makeAsset, makeEpisode, makeProject, makeShot, manyTasks, taskEnded } from './production.mjs';
import { text } from './texts.mjs';

const TRIES = 20;
const ARRIVALS = 10;
/** How soon after a new task reached the page the press is made. */
const ARRIVAL_GAP_MS = 120;
/** How long a place of the task list whose row changed takes no press (the page's own settle time). */
const SETTLE_MS = 500;

let services;
let browser;
let page;
let invoke;
let errors;

const { shot, until } = journeyPage(() => page, 'controls');
const go = (route) => openRoute(page, route);
const taskRows = () => page.locator('main ul > li');

/** In the page: from now on, the moment (ms since the epoch) each row that came into a list took its place, with its text. */
function recordRowsInPage() {
  window.__rowsCame = [];
  new MutationObserver((changes) => {
    const at = Date.now();
    for (const change of changes) {
      for (const node of change.addedNodes) if (node instanceof HTMLLIElement) window.__rowsCame.push({ text: node.textContent, at });
    }
  }).observe(document.body, { childList: true, subtree: true });
}

/** The moment the row reading `label` took its place in the page, once it has. */
const rowCameAt = async (label) =>
  (await page.waitForFunction((l) => window.__rowsCame.find((row) => row.text.includes(l))?.at ?? false, label, { timeout: UI_MS })).jsonValue();

/** A statement on the serving app's own database file, as a damaged store would have it. */
const damage = (sql) => execFileSync('sqlite3', [join(services.appDataDir, 'velmora.db'), sql]);

before(async () => {
  services = await startServices();
  invoke = services.invoke;
  const account = await signedInAccount(invoke, services.cloud);
  browser = await launchBrowser({ locale: 'zh-CN' });
  page = await browser.context.newPage();
  errors = pageErrors(page);
  await signInOnPage(page, services.appUrl, account);
});

after(async () => {
  await browser?.close();
  await services?.stop();
});

describe('presses reach the action they were aimed at', () => {
  it(`${TRIES} double clicks on 取消 at 80-250 ms cancel their tasks and retry none`, async (t) => {
    const project = await makeProject(invoke, { title: '双击' });
    const target = await makeShot(invoke, (await makeEpisode(invoke, project.id)).id);
    // One job at a time, held by the stand-in: every later task waits in the queue.
    await invoke('settings_set', { key: 'concurrency', value: '1' });
    await services.cloud.configureJobs({ timing: 'manual' });
    const [running] = await manyTasks(invoke, target.id, 1);
    // Whatever this journey finds, the held job must not hold up the queue of the ones after it.
    t.after(async () => {
      await invoke('task_cancel', { id: running });
      await services.cloud.configureJobs({ timing: 'instant' });
    });
    const waiting = await manyTasks(invoke, target.id, TRIES, { parallel: 1 });
    const retries = [];
    page.on('request', (request) => request.url().includes('/ipc/task_retry') && retries.push(request.url()));
    await go(`/p/${project.id}/tasks`);
    await taskRows().filter({ hasText: '排队中' }).nth(TRIES - 1).waitFor({ timeout: UI_MS });

    for (let i = 0; i < TRIES; i++) {
      const gap = 80 + Math.round((i * 170) / (TRIES - 1));
      const row = taskRows().nth(i);
      await row.filter({ hasText: '排队中' }).waitFor({ timeout: UI_MS });
      await row.scrollIntoViewIfNeeded();
      const box = await row.getByRole('button').boundingBox();
      const x = box.x + box.width / 2;
      const y = box.y + box.height / 2;
      // A person's double click: the second press counts as such, or (every other try) two single clicks.
      const second = i % 2 === 0 ? 2 : 1;
      await page.mouse.move(x, y);
      const first = Date.now();
      await pressAt(page, x, y, 1, first);
      await pauseUntil(first + gap);
      await pressAt(page, x, y, second, first + gap);
      await row.filter({ hasText: '已取消' }).waitFor({ timeout: UI_MS });
    }
    // A retry sent by the last press would have been asked for by now.
    await new Promise((r) => setTimeout(r, 600));
    assert.deepEqual(retries, []);
    const ended = await Promise.all(waiting.map((id) => taskEnded(invoke, id, { timeout: UI_MS })));
    assert.deepEqual(
      ended.map((task) => task.status),
      waiting.map(() => 'canceled'),
    );
    await shot('cancelled');
  });

  // where the pointer is when the new task arrives, and whether the press then is taken
  for (const [where, resting] of [
    ['rests on the aimed row', true],
    ['comes to the aimed row', false],
  ]) {
    it(`${ARRIVALS} presses on 取消 made 120 ms after a new task arrived, while the pointer ${where}, reach no other task`, async (t) => {
      const project = await makeProject(invoke, { title: '新任务' });
      const episode = await makeEpisode(invoke, project.id);
      // A task of a shot of its own: its row is told apart by the shot.
      const newTask = async () => {
        const shot = await makeShot(invoke, episode.id);
        return { id: await invoke('shot_generate', { shotId: shot.id }), label: `shot:${shot.id.slice(-8)}` };
      };
      await invoke('settings_set', { key: 'concurrency', value: '1' });
      await services.cloud.configureJobs({ timing: 'manual' });
      const running = await newTask();
      const mine = [];
      const reads = [];
      const sent = [];
      const onResponse = (response) => {
        if (response.url().includes('/ipc/task_list')) reads.push({ at: Date.now(), body: response.text().catch(() => '') });
      };
      const onRequest = (request) => request.url().includes('/ipc/task_cancel') && sent.push(JSON.parse(request.postData()).id);
      page.on('response', onResponse);
      page.on('request', onRequest);
      t.after(async () => {
        page.off('response', onResponse);
        page.off('request', onRequest);
        // The tasks left waiting would hold up the queue of the journeys after this one.
        for (const task of [running, ...mine]) await invoke('task_cancel', { id: task.id }).catch(() => undefined);
        await services.cloud.configureJobs({ timing: 'instant' });
      });
      mine.push(await newTask(), await newTask());
      const cancelled = async () => {
        const listed = await invoke('task_list', { limit: 100, offset: 0 });
        return mine.filter((task) => listed.find((row) => row.id === task.id)?.status === 'canceled').map((task) => task.id);
      };
      const rowOf = (task) => taskRows().filter({ hasText: task.label });
      await go(`/p/${project.id}/tasks`);
      const away = await page.locator('main').getByText(await text('tasks.total')).boundingBox({ timeout: UI_MS });
      await page.evaluate(recordRowsInPage);
      const expected = [];
      for (let i = 0; i < ARRIVALS; i++) {
        // The newest task heads the list; aimed at is the one below it, which the next one pushes down.
        await page.mouse.move(away.x, away.y);
        await rowOf(mine.at(-1)).waitFor({ timeout: UI_MS });
        await new Promise((r) => setTimeout(r, 2 * SETTLE_MS));
        const aimed = mine.at(-2);
        // The list may have been left scrolled by an earlier journey: the press must land on the row.
        await rowOf(aimed).scrollIntoViewIfNeeded();
        const box = await rowOf(aimed).getByRole('button', { name: '取消' }).boundingBox();
        assert.ok(box.y >= 0 && box.y + box.height <= page.viewportSize().height, `the aimed row is in view: ${JSON.stringify(box)}`);
        const [x, y] = [box.x + box.width / 2, box.y + box.height / 2];
        if (resting) {
          await page.mouse.move(x, y);
          // A resting pointer has been there a while: the page has taken it in before the task comes.
          await until(() => page.evaluate(() => document.querySelector('[data-rows-held]') !== null), 'the rows to be held');
        }
        const from = reads.length;
        const arriving = await newTask();
        mine.push(arriving);
        let arrived;
        await until(async () => {
          for (const read of reads.slice(from)) if ((await read.body).includes(arriving.id)) return (arrived = read.at);
          return false;
        }, 'the page to read the new task');
        // Rows not held take the new one in: the press comes after the page moved them, however late
        // a busy machine does it, and is stamped as made soon after.
        if (!resting) arrived = await rowCameAt(arriving.label);
        await pauseUntil(arrived + ARRIVAL_GAP_MS);
        if (!resting) await page.mouse.move(x, y);
        await pressAt(page, x, y, 1, arrived + ARRIVAL_GAP_MS);
        if (resting) {
          expected.push(aimed.id);
          await until(async () => (await cancelled()).includes(aimed.id), `the aimed task ${aimed.id} to be cancelled`);
        }
        // A press that went astray would have been sent by now.
        await new Promise((r) => setTimeout(r, SETTLE_MS));
        assert.deepEqual(sent, expected, `press ${i + 1}: only the aimed tasks are asked to cancel`);
        assert.deepEqual(await cancelled(), expected, `press ${i + 1}: only the aimed tasks are cancelled`);
      }
      await shot(resting ? 'arrivals-resting' : 'arrivals-coming');
    });
  }

  it('a press in a long shot text released outside the field leaves it typeable', async () => {
    const project = await makeProject(invoke, { title: '长文本' });
    const episode = await makeEpisode(invoke, project.id);
    const long = Array.from({ length: 100 }, (_, i) => `第${i}行，列车穿过雪原。`).join('\n');
    assert.ok(long.length > 1000);
    const made = await makeShot(invoke, episode.id, { action_prompt: long });
    await go(`/p/${project.id}/shots?ep=${episode.id}`);
    const action = page.locator('[data-shot-editor] [data-shot-action]');
    await action.waitFor({ timeout: UI_MS });
    assert.equal(await action.getAttribute('readonly'), '', 'the field shows its start until it is used');
    const box = await action.boundingBox();
    const outside = await page.locator('[data-shot-editor] header > span').first().boundingBox();
    await page.mouse.move(box.x + 40, box.y + 30);
    await page.mouse.down();
    await page.mouse.move(outside.x + 5, outside.y + 5, { steps: 5 });
    await page.mouse.up();
    // The drag may have selected the text it crossed, which what is typed replaces, as in any field.
    const [start, end] = await action.evaluate((field) => [field.selectionStart, field.selectionEnd]);
    const typed = `${long.slice(0, start)}Z${long.slice(end)}`;
    await page.keyboard.type('ZZ');
    await page.keyboard.press('Backspace');
    await page.locator('[data-shot-editor] header > span').first().click();
    const stored = async () => (await invoke('shot_list', { episodeId: episode.id })).find((s) => s.id === made.id).action_prompt;
    await until(async () => (await stored()) === typed, 'the typed character to be stored');
  });

  it('after a cancelled typed address, Back then Confirm lands where Back pointed', async () => {
    const project = await makeProject(invoke, { title: '返回' });
    await makeEpisode(invoke, project.id);
    const from = `/p/${project.id}/assets`;
    await go(from);
    await go(`/p/${project.id}/episodes`);
    await page.locator('[data-episode-editor] textarea').click();
    await page.keyboard.type('场1 未存');
    const address = page.url();
    const ask = page.getByRole('dialog').filter({ hasText: await text('episodes.unsavedConfirm') });
    await go(`/p/${project.id}/tasks`);
    await ask.getByRole('button', { name: await text('common.cancel') }).click();
    await ask.waitFor({ state: 'detached', timeout: UI_MS });
    await until(async () => page.url() === address, 'the page to stay on the script');
    await page.goBack();
    await ask.getByRole('button', { name: await text('common.confirm') }).click();
    await until(async () => new URL(page.url()).hash === `#${from}`, `Back to land on ${from}`);
    await page.locator('[data-episode-editor]').waitFor({ state: 'detached', timeout: UI_MS });
  });
});

describe('one damaged row leaves the rest of its screen usable', () => {
  it('a damaged shot, episode, task and asset each show in their place with their code, beside usable rows', async () => {
    const project = await makeProject(invoke, { title: '损坏' });
    const first = await makeEpisode(invoke, project.id, '完好');
    const broken = await makeEpisode(invoke, project.id, '损坏集');
    const shots = [];
    for (const action of ['完好的一镜', '损坏的一镜', '另一镜']) shots.push(await makeShot(invoke, first.id, { action_prompt: action }));
    const [good, bad] = await Promise.all([makeAsset(invoke, project.id, { name: '林夏' }), makeAsset(invoke, project.id, { name: '老周' })]);
    const tasks = await manyTasks(invoke, shots[0].id, 2, { parallel: 1 });
    await Promise.all(tasks.map((id) => taskEnded(invoke, id)));
    damage(`UPDATE shot SET scene_no = 'one' WHERE id = '${shots[1].id}'`);
    damage(`UPDATE episode SET status = x'35' WHERE id = '${broken.id}'`);
    damage(`UPDATE gen_task SET updated_at = 'noon' WHERE id = '${tasks[1]}'`);
    damage(`UPDATE asset_version SET ref_images = '[{"path": 5}]' WHERE asset_id = '${bad.id}'`);
    const unreadable = (await text('common.unreadableRow')).replace('{{reason}}', await text('errors.E_DB'));
    const notice = (id) => page.locator(`[data-damaged-row="${id}"]`).filter({ hasText: unreadable });

    await go(`/p/${project.id}/shots?ep=${first.id}`);
    await notice(shots[1].id).waitFor({ timeout: UI_MS });
    await page.locator(`[data-shot-card="${shots[2].id}"]`).click();
    await until(async () => (await page.locator('[data-shot-editor] [data-shot-action]').inputValue()) === '另一镜', 'another shot to open');

    await go(`/p/${project.id}/episodes`);
    await notice(broken.id).waitFor({ timeout: UI_MS });
    await page.getByRole('textbox', { name: '集标题' }).waitFor({ timeout: UI_MS });
    assert.equal(await page.getByRole('textbox', { name: '集标题' }).inputValue(), '完好');

    await go(`/p/${project.id}`);
    await page.getByRole('heading', { name: '损坏', exact: true }).first().waitFor({ timeout: UI_MS });
    // The damaged asset and episode count as nothing they might be, and the workbench says so.
    const unread = (await text('workbench.unreadable')).replace('{{count}}', '2');
    await page.locator('[data-unreadable-count]').filter({ hasText: unread }).waitFor({ timeout: UI_MS });
    const tile = (key) => page.locator(`[data-count=${key}] > div`).first().innerText();
    assert.deepEqual([await tile('character'), await tile('episodes')], ['1', '1']);

    await go(`/p/${project.id}/tasks`);
    await notice(tasks[1]).waitFor({ timeout: UI_MS });
    await taskRows().filter({ hasText: '成功' }).first().waitFor({ timeout: UI_MS });

    await go(`/p/${project.id}/assets`);
    await notice(bad.id).waitFor({ timeout: UI_MS });
    await page.getByText(good.name, { exact: true }).click();
    await page.locator('input[name=name]').waitFor({ timeout: UI_MS });
    assert.equal(await page.locator('input[name=name]').inputValue(), good.name);
    await shot('damaged-asset');
  });

  it('threw no uncaught error in the page on the way', () => {
    assert.deepEqual(errors.map(String), []);
  });
});
