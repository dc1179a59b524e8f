// The timeline editor as a new user meets it, against the real `velmora serve`, the stand-in
// cloud and ffmpeg: auto-import an episode's generated takes, cut and arrange them, add a
// caption, a mosaic, music and subtitles from the dialogue, save and find it all again after a
// reload, render a 1080p video and export the episode's takes, FCPXML and SRT.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { signedInAccount, signInOnPage } from './account.mjs';
import { launchBrowser, pageErrors } from './browser.mjs';
import { journeyPage, openRoute, UI_MS } from './journeyPage.mjs';
import { answerDialogs } from './dialogs.mjs';
import { mediaFixtures } from './media.mjs';
import { startServices } from './processes.mjs';
import { text } from './texts.mjs';
import { generateTake, makeEpisode, makeProject, makeShot } from './production.mjs';

let services;
let browser;
let page;
let dialogs;
let errors;
let outDir;
let project;
const revealed = [];

const { shot, toastAfter, until } = journeyPage(() => page, 'editor');
const button = (name) => page.getByRole('button', { name, exact: true });
const blocks = (kind) => page.locator(kind ? `[data-clip][data-kind="${kind}"]` : '[data-clip]');
const stored = () => services.invoke('edit_get', { projectId: project.id });

const count = async (kind, n) => until(async () => (await blocks(kind).count()) === n, `${n} ${kind ?? 'clips'}`);

/** Each clip block's kind and place on its row, in the order the rows draw them. */
const layout = () =>
  page.$$eval('[data-clip]', (els) =>
    els.map((el) => [el.dataset.kind, el.closest('[data-track]').dataset.track, el.style.left, el.style.width].join(' ')).sort(),
  );

/**
 * Presses at the middle of the element (or at `dx` from its left edge, `dy` from its top), moves
 * by (x, y) and releases.
 */
async function drag(locator, { x = 0, y = 0, dx, dy } = {}) {
  const box = await locator.boundingBox();
  const from = { x: box.x + (dx ?? box.width / 2), y: box.y + (dy ?? box.height / 2) };
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move(from.x + x, from.y + y, { steps: 8 });
  await page.mouse.up();
}

/** Clicks the ruler at a time (40 px per second at the starting zoom). */
async function seek(seconds) {
  const ruler = await page.getByTestId('ruler').boundingBox();
  await page.mouse.click(ruler.x + seconds * 40, ruler.y + 12);
}

before(async () => {
  services = await startServices();
  const { invoke } = services;
  const account = await signedInAccount(invoke, services.cloud);
  project = await makeProject(invoke, { title: '夜行列车: 终点?' });
  const episode = await makeEpisode(invoke, project.id);
  for (const dialogue of ['林：车要开了，快上来。', '周：我们明天见。']) {
    const made = await makeShot(invoke, episode.id, { dialogue });
    await generateTake(invoke, made.id);
  }
  outDir = mkdtempSync(join(tmpdir(), 'velmora-editor-out-'));
  browser = await launchBrowser();
  page = await browser.context.newPage();
  errors = pageErrors(page);
  dialogs = await answerDialogs(page, { downloadsDir: outDir });
  // Revealing a file would start a file manager on this machine: the test takes the request.
  await page.route(/\/ipc\/__shell\/reveal$/, (route) => {
    revealed.push(route.request().postDataJSON().path);
    return route.fulfill({ status: 200, contentType: 'application/json', body: 'null' });
  });
  await signInOnPage(page, services.appUrl, account);
});

after(async () => {
  await browser?.close();
  await services?.stop();
  if (outDir) rmSync(outDir, { recursive: true, force: true });
});

describe('timeline editor', () => {
  it('auto-imports the episode’s takes into an empty timeline and plays them in the preview', async () => {
    await page.goto(`${services.appOrigin}/#/p/${project.id}/editor`);
    await page.getByText('时间线为空，点击自动导入把已生成的分镜排进来').waitFor({ timeout: UI_MS });
    await toastAfter(() => button('自动导入分镜').last().click(), '已导入分镜到时间线');
    await count('av', 2);
    // Each clip's face is a still of its take, decoded from the stored file.
    await until(
      () => page.$$eval('[data-clip][data-kind="av"] img', (imgs) => imgs.filter((img) => img.complete && img.naturalWidth > 0).length === 2),
      'a still on each clip',
    );
    await button('播放').click();
    await until(
      () => page.$eval('[data-testid=preview] video', (v) => v.currentTime > 0.2 && !v.paused),
      'the preview video playing',
    );
    await button('暂停').click();
    await shot('imported');
  });

  it('splits, trims, moves and ripple-deletes clips', async () => {
    await seek(1);
    await blocks('av').first().click();
    await button('分割').click();
    await count('av', 3);
    // Edits stay in the page until saved.
    assert.equal((await stored()).clips.length, 2, 'the stored timeline is still the imported one');

    // The second part (selected, 1 s long from 1 s) loses 0.25 s at its end. Its end handle is
    // pressed in its middle, at the junction with the clip after it, under that clip's marker.
    const second = blocks('av').nth(1);
    const before = (await second.boundingBox()).width;
    await drag(second.locator('[data-trim="right"]'), { x: -10, dx: 4 });
    assert.ok((await second.boundingBox()).width < before - 5, 'the trimmed clip is shorter');

    // A new track, then the last clip moved up onto it.
    await page.getByRole('button', { name: '加轨道' }).click();
    await drag(blocks('av').last(), { y: -40 });
    await until(async () => (await page.locator('[data-track="1"] [data-clip]').count()) === 1, 'a clip on track 1');

    await blocks('av').first().click({ button: 'right' });
    await page.getByRole('menuitem', { name: '波纹删除(删除并续接)' }).click();
    await count('av', 2);
    await shot('arranged');
  });

  it('adds a caption, a mosaic, music, subtitles from the dialogue and transitions', async () => {
    await seek(0.5);
    await button('文字').click();
    await page.getByPlaceholder('内容').fill('THE END');
    await page.locator('[data-overlay="text"]', { hasText: 'THE END' }).waitFor({ timeout: UI_MS });

    await button('马赛克').click();
    await page.locator('[data-overlay="mosaic"]').waitFor({ timeout: UI_MS });
    await button('方形').click();
    await button('圆形').waitFor({ timeout: UI_MS });

    const { mp3 } = await mediaFixtures();
    dialogs.open(mp3);
    await toastAfter(() => button('背景音乐').click(), '背景音乐已添加到新音轨');
    await count('audio', 1);

    await button('一键转场').click();
    await page.getByRole('menuitem', { name: '淡入淡出' }).click();

    await button('一键字幕').click();
    await toastAfter(() => page.getByRole('menuitem', { name: /按台词生成/ }).click(), '字幕已生成');
    await until(async () => (await blocks('subtitle').count()) > 0, 'subtitle clips');
    await shot('dressed');
  });

  it('saves, and a reload shows the same timeline', async () => {
    await toastAfter(() => button('保存').click(), '时间线已保存');
    const kinds = (await stored()).clips.map((c) => c.kind).sort();
    assert.deepEqual([...new Set(kinds)], ['audio', 'av', 'mosaic', 'subtitle', 'text']);
    assert.equal(kinds.length, await blocks().count());
    const shown = await layout();
    await page.reload();
    await count(undefined, kinds.length);
    assert.deepEqual(await layout(), shown);
  });

  it('renders a 1080p video with its dialog closed, tells its end with the progress at 100, and reveals it', async () => {
    await button('导出视频').click();
    const dialog = page.getByRole('dialog');
    await dialog.getByTestId('export-folder').filter({ hasText: outDir }).waitFor({ timeout: UI_MS });
    await dialog.getByRole('button', { name: '1080P' }).click();
    const fileName = await dialog.getByTestId('export-file-name').textContent();
    assert.match(fileName, /^夜行列车_ 终点__\d{8}_\d{6}\.mp4$/);
    await dialog.getByRole('button', { name: '导出视频' }).click();
    await dialog.getByRole('button', { name: await text('common.close') }).click();
    await page.getByTestId('export-running').waitFor({ timeout: UI_MS });
    await dialog.getByText('导出完成').waitFor({ timeout: UI_MS });
    assert.equal(await dialog.getByRole('progressbar').getAttribute('aria-valuenow'), '100');
    const file = join(outDir, fileName);
    const size = execFileSync('ffprobe', ['-v', 'error', '-select_streams', 'v:0', '-show_entries', 'stream=width,height', '-of', 'csv=p=0', file])
      .toString()
      .trim();
    assert.equal(size, '1080,1920');
    await shot('rendered');
    await dialog.getByRole('button', { name: '打开所在文件夹' }).click();
    await until(async () => revealed.includes(file), 'the file revealed');
    await dialog.getByRole('button', { name: '完成' }).click();
  });

  it('tells the end of a render on the screen the director went to, after asking before leaving the editor', async () => {
    // The page hears the render's answer only once the editor is left, however fast ffmpeg is;
    // the real render runs meanwhile.
    let leave;
    const left = new Promise((resolve) => (leave = resolve));
    await page.route(
      /\/ipc\/edit_export$/,
      async (route) => {
        const response = await route.fetch({ timeout: UI_MS });
        await left;
        await route.fulfill({ response });
      },
      { times: 1 },
    );
    await button('导出视频').click();
    const dialog = page.getByRole('dialog');
    await dialog.getByRole('button', { name: '720P' }).click();
    const file = join(outDir, await dialog.getByTestId('export-file-name').textContent());
    await dialog.getByRole('button', { name: '导出视频' }).click();
    await dialog.getByRole('button', { name: await text('common.close') }).click();
    await page.getByTestId('export-running').waitFor({ timeout: UI_MS });

    await page.getByRole('navigation').getByRole('link', { name: /^06/ }).click();
    const ask = page.getByRole('dialog').filter({ hasText: '视频正在导出' });
    await ask.getByRole('button', { name: '确认' }).click();
    await until(async () => page.url().endsWith(`/p/${project.id}/tasks`), 'the tasks screen');
    leave();

    const told = page.getByRole('region', { name: '导出完成' });
    await told.waitFor({ timeout: UI_MS });
    assert.ok((await told.textContent()).includes(basename(file)), await told.textContent());
    assert.ok(existsSync(file), 'the file is written');
    await shot('render-told-elsewhere');
    await told.getByRole('button', { name: '打开所在文件夹' }).click();
    await until(async () => revealed.includes(file), 'the file revealed');
    await told.getByRole('button', { name: '完成' }).click();
    await told.waitFor({ state: 'detached', timeout: UI_MS });
    await page.goto(`${services.appOrigin}/#/p/${project.id}/editor`);
    await count('av', 2);
  });

  it('exports the episode’s selected takes, FCPXML and SRT', async () => {
    const exported = [
      ['导出选用条', '已导出 2 条（跳过 0）'],
      ['导出到剪辑软件', '已导出 2 条片段 + 剪辑工程'],
      ['导出 SRT 字幕', '已导出 2 条字幕'],
    ];
    for (const [entry, done] of exported) {
      dialogs.directory(outDir);
      await button('导出素材').click();
      await toastAfter(() => page.getByRole('menuitem', { name: new RegExp(`^${entry}`) }).click(), done);
    }
    const files = readdirSync(outDir);
    assert.ok(files.includes('E01.fcpxml') && files.includes('E01.srt'), files.join(', '));
    assert.ok(files.filter((f) => f.endsWith('.mp4')).length >= 3, files.join(', '));
    assert.ok(existsSync(join(outDir, 'E01.srt')));
    assert.deepEqual(errors, []);
  });

  it('keeps every toolbar and text bar control whole at 1280 × 800 and 980 × 640 in both languages', async () => {
    for (const lang of ['en-US', 'zh-CN']) {
      await page.evaluate((l) => localStorage.setItem('vm.lang', l), lang);
      await page.reload();
      await blocks('text').first().click();
      await page.getByTestId('text-params').waitFor({ timeout: UI_MS });
      for (const [width, height] of [
        [1280, 800],
        [980, 640],
      ]) {
        await page.setViewportSize({ width, height });
        await page.waitForFunction(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => r(true)))));
        assert.deepEqual(await page.evaluate(brokenControls), [], `${lang} at ${width} × ${height}`);
        await shot(`toolbar-${lang}-${width}`);
      }
    }
  });

  it('plays an upper-track clip from its start, and another project never receives this one’s edits', async () => {
    const own = await stored();
    const [a, b] = own.clips.filter((c) => c.kind === 'av');
    const other = await makeProject(services.invoke, { title: '另一部' });
    const tracks = [0, 1].map((idx) => ({ idx, kind: 'video', locked: 0, muted: 0 }));
    // A stored clip as edit_save takes it, placed anew.
    const input = ({ id: _id, src_duration, ...clip }, track, start, length) => ({
      ...clip,
      duration_s: src_duration,
      track,
      start_s: start,
      in_s: 0,
      out_s: length,
      transition: 'none',
    });
    await services.invoke('edit_save', { projectId: other.id, clips: [input(a, 0, 0, 3), input(b, 1, 1, 1.5)], tracks });

    // An unsaved edit here, then the other project's editor by its address, given up when asked.
    await blocks('text').first().click();
    await button('删除').click();
    await openRoute(page, `/p/${other.id}/editor`);
    const ask = page.getByRole('dialog').filter({ hasText: await text('edit.leaveConfirm') });
    await ask.getByRole('button', { name: await text('common.confirm') }).click();
    await until(async () => page.url().endsWith(`#/p/${other.id}/editor`), "the other project's editor");
    await count('av', 2);
    await toastAfter(() => button('保存').click(), '时间线已保存');
    const kept = await services.invoke('edit_get', { projectId: other.id });
    assert.deepEqual(kept.clips.map((c) => [c.track, c.start_s, c.file_path]), [
      [0, 0, a.file_path],
      [1, 1, b.file_path],
    ]);
    assert.equal((await stored()).clips.length, own.clips.length, 'the first project keeps its stored timeline');

    // Playing from 0 shows the lower clip, then the upper one from its start.
    await seek(0);
    await button('播放').click();
    const upperId = await page.locator('[data-track="1"] [data-clip]').getAttribute('data-clip');
    const showing = () => page.$eval('[data-testid=preview] video', (v) => v.dataset.showsClip);
    await until(async () => (await showing()) === upperId, 'the upper clip shown while playing');
    await button('暂停').click();
    assert.deepEqual(errors, []);
  });
});

/** The toolbar's controls that are clipped, covered, wrapped or narrower than their content. */
function brokenControls() {
  const broken = [];
  for (const el of document.querySelectorAll('[data-testid=toolbar] :is(button, input, select, label)')) {
    const box = el.getBoundingClientRect();
    const name = el.getAttribute('aria-label') || el.textContent || el.tagName;
    const hit = document.elementFromPoint(box.x + box.width / 2, box.y + box.height / 2);
    if (!hit || !(el === hit || el.contains(hit) || hit.contains(el))) broken.push(`${name}: covered or clipped`);
    if (box.right > window.innerWidth) broken.push(`${name}: past the window`);
    if (el.scrollWidth > el.clientWidth + 1) broken.push(`${name}: narrower than its content`);
    if (el.matches('input[type=color]') && box.width < 20) broken.push(`${name}: ${box.width} px wide`);
    const words = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
    for (let node = words.nextNode(); node; node = words.nextNode()) {
      if (node.parentElement.closest('.sr-only')) continue;
      const range = document.createRange();
      range.selectNodeContents(node);
      const lines = new Set([...range.getClientRects()].filter((r) => r.width > 1).map((r) => Math.round(r.top)));
      if (lines.size > 1) broken.push(`${name}: "${node.textContent}" wrapped onto ${lines.size} lines`);
    }
  }
  return broken;
}
