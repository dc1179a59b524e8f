// Rendering from the timeline editor as a director meets it, against the real `velmora serve`,
// the stand-in cloud and ffmpeg: the store before a render is a save, a reload during a render
// finds it and tells its end, and a transition for all keeps detached sound on its picture.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { signedInAccount, signInOnPage } from './account.mjs';
import { launchBrowser, pageErrors } from './browser.mjs';
import { answerDialogs } from './dialogs.mjs';
import { journeyPage, UI_MS } from './journeyPage.mjs';
import { MEDIA, mediaFixtures } from './media.mjs';
import { startServices } from './processes.mjs';
import { makeProject } from './production.mjs';
import { text } from './texts.mjs';

const VIDEO_TRACK = { idx: 0, kind: 'video', locked: 0, muted: 0 };
const AUDIO_TRACK = { idx: 1, kind: 'audio', locked: 0, muted: 0 };

let services;
let browser;
let page;
let errors;
let outDir;
let media;

const { shot, until } = journeyPage(() => page, 'editor-renders');
const button = (name) => page.getByRole('button', { name, exact: true });
const blocks = () => page.locator('[data-clip]');
const stored = (project) => services.invoke('edit_get', { projectId: project.id });
const dialog = () => page.getByRole('dialog');

/** A project whose stored timeline holds `clips` (edit_save's inputs, `file` naming a fixture). */
async function projectWith(title, clips, tracks = [VIDEO_TRACK]) {
  const project = await makeProject(services.invoke, { title, aspect_ratio: '16:9' });
  const imported = new Map();
  const input = [];
  for (const { file, ...clip } of clips) {
    if (!imported.has(file)) imported.set(file, await services.invoke('edit_import_media', { projectId: project.id, srcPath: media[file] }));
    const { file_path, duration } = imported.get(file);
    input.push({ take_id: '', file_path, duration_s: duration, in_s: 0, transition: 'none', transition_dur: 0.5, ...clip });
  }
  await services.invoke('edit_save', { projectId: project.id, clips: input, tracks });
  return project;
}

async function openEditor(project, clipCount) {
  await page.goto(`${services.appOrigin}/#/p/${project.id}/editor`);
  await until(async () => (await blocks().count()) === clipCount, `${clipCount} clips`);
}

/** Starts a 720P render into the output folder from the header; returns the file's path. */
async function startRender() {
  await button('导出视频').click();
  await dialog().getByTestId('export-folder').filter({ hasText: outDir }).waitFor({ timeout: UI_MS });
  const file = join(outDir, await dialog().getByTestId('export-file-name').textContent());
  await dialog().getByRole('button', { name: '导出视频' }).click();
  return file;
}

async function renderedEnd() {
  await dialog().getByText('导出完成').waitFor({ timeout: UI_MS });
}

const seconds = (file, stream) =>
  Number(execFileSync('ffprobe', ['-v', 'error', '-select_streams', stream, '-show_entries', 'stream=duration', '-of', 'csv=p=0', file]).toString());

/** Where the file's sound is heard: the spans between ffmpeg's silences, in seconds. */
function soundSpans(file) {
  const { stderr } = spawnSync('ffmpeg', ['-hide_banner', '-i', file, '-af', 'silencedetect=noise=-40dB:d=0.2', '-f', 'null', '-'], {
    encoding: 'utf8',
  });
  const marks = [...stderr.matchAll(/silence_(start|end): ([\d.]+)/g)].map(([, kind, at]) => [kind, Number(at)]);
  const spans = [];
  let from = 0;
  for (const [kind, at] of marks) {
    if (kind === 'start' && at > from) spans.push([from, at]);
    if (kind === 'end') from = at;
  }
  return spans;
}

const near = (actual, expected, what) => assert.ok(Math.abs(actual - expected) < 0.15, `${what}: ${actual} s, not ${expected} s`);

before(async () => {
  services = await startServices();
  const account = await signedInAccount(services.invoke, services.cloud);
  media = await mediaFixtures();
  outDir = mkdtempSync(join(tmpdir(), 'velmora-renders-out-'));
  browser = await launchBrowser();
  page = await browser.context.newPage();
  errors = pageErrors(page);
  await answerDialogs(page, { downloadsDir: outDir });
  await signInOnPage(page, services.appUrl, account);
});

after(async () => {
  await browser?.close();
  await services?.stop();
  if (outDir) rmSync(outDir, { recursive: true, force: true });
});

describe('rendering from the timeline editor', () => {
  it('stores the edits it renders as saved: leaving afterwards asks nothing, and the stored timeline is the rendered one', async () => {
    const clips = [0, 1, 2].map((i) => ({ file: 'videoShort', track: 0, start_s: i, out_s: 1 }));
    const project = await projectWith('三段', clips);
    await openEditor(project, 3);
    for (const left of [2, 1]) {
      await blocks().last().click();
      await button('删除').click();
      await until(async () => (await blocks().count()) === left, `${left} clips`);
    }
    const file = await startRender();
    await renderedEnd();
    await shot('rendered-after-deleting');
    await dialog().getByRole('button', { name: '完成' }).click();

    await page.getByRole('navigation').getByRole('link', { name: /^06/ }).click();
    await until(async () => page.url().endsWith(`/p/${project.id}/tasks`), 'the tasks screen, without a question');
    assert.equal(await page.getByText(await text('edit.leaveConfirm')).count(), 0);
    assert.equal((await stored(project)).clips.length, 1);
    near(seconds(file, 'v:0'), MEDIA.videoShort.seconds, 'the rendered picture');
  });

  it('finds a render again after a reload, refuses a second one meanwhile and tells its end', async () => {
    const project = await projectWith('长镜头', [{ file: 'videoLong', track: 0, start_s: 0, out_s: MEDIA.videoLong.seconds }]);
    await openEditor(project, 1);
    const file = await startRender();
    // Held at its first step until the checks are done: it cannot end during the reload however
    // fast the machine.
    const release = await services.holdRender();
    try {
      await dialog().getByRole('button', { name: await text('common.close') }).click();
      await page.getByTestId('export-running').waitFor({ timeout: UI_MS });
      await until(async () => (await stored(project)).render?.state === 'running', 'the render known to the native side');

      // Leaving a running render asks (the browser's own question on a reload): the reload goes ahead.
      page.once('dialog', (question) => question.accept());
      await page.reload();
      await page.getByTestId('export-running').waitFor({ timeout: UI_MS });
      await assert.rejects(
        services.invoke('edit_export', { projectId: project.id, destPath: join(outDir, 'second.mp4'), height: 720 }),
        /E_TASK_STATE/,
      );
      // The header's export shows the render that runs, not a new one.
      await button('导出视频').click();
      assert.equal(await dialog().getByTestId('export-file-name').textContent(), file.split('/').pop());
      assert.ok(await dialog().getByRole('button', { name: '导出中…' }).isDisabled(), 'no second render from the dialog');
      await shot('render-found-after-reload');
    } finally {
      release();
    }

    await renderedEnd();
    assert.equal(await dialog().getByRole('progressbar').getAttribute('aria-valuenow'), '100');
    await dialog().getByRole('button', { name: '完成' }).click();
    assert.deepEqual(
      readdirSync(outDir).filter((f) => f.startsWith('长镜头')),
      [file.split('/').pop()],
    );
    near(seconds(file, 'v:0'), MEDIA.videoLong.seconds, 'the rendered picture');
  });

  it('keeps a J- and L-cut sound on its picture through a transition for all, in the stored timeline and the render', async () => {
    // Pictures at 0, 5 and 9 s with gaps between; the middle one's sound, detached, starts 0.5 s
    // before its cut and runs 1 s past its end. Its tone is heard from 5 s to 8 s.
    const { toneFrom, toneTo } = MEDIA.videoToneBurst;
    const project = await projectWith(
      '转场',
      [
        { file: 'videoSilent', track: 0, start_s: 0, out_s: 2 },
        { file: 'videoToneBurst', track: 0, start_s: 5, in_s: toneFrom, out_s: 3, muted: 1 },
        { file: 'videoSilent', track: 0, start_s: 9, out_s: 2 },
        { file: 'videoToneBurst', track: 1, start_s: 4.5, in_s: toneFrom - 0.5, out_s: toneTo, kind: 'audio' },
      ],
      [VIDEO_TRACK, AUDIO_TRACK],
    );
    await openEditor(project, 4);
    await button('一键转场').click();
    await page.getByRole('menuitem', { name: '淡入淡出' }).click();
    const file = await startRender();
    await renderedEnd();
    await dialog().getByRole('button', { name: '完成' }).click();

    // The gaps closed: the middle picture at 2 s, its sound 0.5 s before it, the last at 4 s.
    const starts = (await stored(project)).clips.map((c) => [c.kind, c.start_s]);
    assert.deepEqual(starts, [
      ['av', 0],
      ['av', 2],
      ['av', 4],
      ['audio', 1.5],
    ]);
    const [heard] = soundSpans(file);
    assert.ok(heard, 'the tone is heard');
    near(heard[0], 2, 'the tone begins on its picture’s cut');
    near(heard[1], 5, 'the tone ends 1 s after its picture');
    assert.deepEqual(errors, []);
  });
});
