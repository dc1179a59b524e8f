import { act, fireEvent, screen, waitFor, within } from '@testing-library/react';
import { beforeAll, describe, expect, it, vi } from 'vitest';
import type { EditClip, RenderStatus, Timeline } from '../../bridge/types';
import { cutOff, fail, renderApp } from '../../../tests/support/renderApp';
import { preloadPages } from '../../../tests/support/preloadPages';
import type { LanguageCode } from '../../i18n/table';
import { translate } from '../../i18n/translate';
import { t } from '../../i18n/useT';
import { toastStore } from '../../stores/toast';
import { confirmStore } from '../../stores/confirm';
import { clip, overlay, track } from './testClips';

beforeAll(() => preloadPages('/p/p1/editor', '/p/p1/tasks'));

// The editor over the fake native side: a stored timeline of two shots and a subtitle.
const STORED: Timeline = {
  clips: [
    clip('c1', 0, 0, 4, { take_id: 'take-1', out_s: null, src_duration: 4 }),
    clip('c2', 0, 4, 6, { take_id: 'take-2', out_s: null, src_duration: 6 }),
    overlay('s1', 'subtitle', 1, 1, 2),
  ],
  tracks: [track(0), track(1, 'subtitle')],
};
const withText = (c: EditClip, text: string) => ({ ...c, text });
STORED.clips[2] = withText(STORED.clips[2], '上车吧');

const PROJECT = { id: 'p1', title: 'Night: Train?' };
const EPISODES = [{ id: 'e1', project_id: 'p1', no: 1, title: 'Pilot', shot_count: 2 }];

function openEditor(answers: Record<string, unknown> = {}, lang: LanguageCode = 'zh-CN') {
  return renderApp({
    lang,
    route: '/p/p1/editor',
    answers: {
      edit_get: STORED,
      project_get: PROJECT,
      episode_list: EPISODES,
      storage_root: '/data/media',
      '__shell/downloads_dir': '/home/lin/Downloads/',
      ...answers,
    },
  });
}

/** An "export_progress" payload: a render of p1 unless told otherwise. */
const progress = (status: Partial<RenderStatus>): RenderStatus => ({
  project_id: 'p1',
  run_id: 'run',
  dest_path: '/home/lin/Downloads/Night_ Train__20250304_050607.mp4',
  percent: 0,
  state: 'running',
  error: null,
  ...status,
});

const toastTexts = () => screen.queryAllByRole('status').map((toast) => toast.textContent);
const block = (id: string) => document.querySelector(`[data-clip="${id}"]`) as HTMLElement;
const button = (name: string | RegExp) => screen.getByRole('button', { name });
const savedClips = (app: ReturnType<typeof renderApp>) => app.argsOf('edit_save').map((args) => args.clips as Record<string, unknown>[]);

/** The editor over a native side whose render runs until the test calls `finish`. */
function openEditorRendering() {
  let finish: () => void = () => undefined;
  const app = openEditor({
    edit_save: null,
    edit_export: () => new Promise<null>((resolve) => (finish = () => resolve(null))),
    task_list: [],
    task_count: 0,
  });
  return { app, finish: () => finish() };
}

/** Opens the export dialog from the header once it shows the Downloads folder. */
async function openExportDialog(app: ReturnType<typeof renderApp>) {
  await app.user.click(button('导出视频'));
  const dialog = await screen.findByRole('dialog');
  await waitFor(() => expect(within(dialog).getByTestId('export-folder')).toHaveTextContent('/home/lin/Downloads/'));
  return dialog;
}

/** Clicks the ruler at a time: the track content starts at x 0 in jsdom, at 40 px per second. */
const seekTo = (seconds: number) => fireEvent.click(screen.getByTestId('ruler'), { clientX: seconds * 40 });

describe('timeline editor', () => {
  it('draws each picture clip from the still the native side keeps for its file, asked once per file', async () => {
    const app = openEditor({ edit_clip_still: ({ path }: { path: string }) => (path === 'upload/c1.mp4' ? 'stills/c1.jpg' : null) });
    await waitFor(() =>
      expect(decodeURIComponent(block('c1').querySelector('img')?.getAttribute('src') ?? '')).toContain('/data/media/stills/c1.jpg'),
    );
    // A file without a still keeps the plain tint; an overlay asks for none.
    expect(block('c2').querySelector('img')).toBeNull();
    expect(app.argsOf('edit_clip_still')).toEqual([{ path: 'upload/c1.mp4' }, { path: 'upload/c2.mp4' }]);
  });

  it('draws the stills the stored timeline names at once, asking only for the others', async () => {
    const app = openEditor({
      edit_get: { ...STORED, stills: { 'upload/c1.mp4': 'stills/c1.jpg' } },
      edit_clip_still: ({ path }: { path: string }) => (path === 'upload/c2.mp4' ? 'stills/c2.jpg' : null),
    });
    const still = (id: string) => decodeURIComponent(block(id)?.querySelector('img')?.getAttribute('src') ?? '');
    await waitFor(() => expect(still('c2')).toContain('/data/media/stills/c2.jpg'));
    expect(still('c1')).toContain('/data/media/stills/c1.jpg');
    expect(app.argsOf('edit_clip_still')).toEqual([{ path: 'upload/c2.mp4' }]);
  });

  it('shows the stored timeline, splits a clip at the playhead and saves the lists without their ids', async () => {
    const app = openEditor({ edit_save: null });
    await waitFor(() => expect(block('c2')).toBeInTheDocument());
    expect(block('s1')).toHaveTextContent('上车吧');
    expect(screen.getByTestId('clock')).toHaveTextContent('00:00 / 00:10');
    expect(button('保存')).toBeEnabled();

    seekTo(6);
    fireEvent.pointerDown(block('c2'), { button: 0, clientX: 240 });
    await app.user.click(button('分割'));
    expect(screen.getByTestId('clock')).toHaveTextContent('00:06 / 00:10');
    await app.user.click(button('保存'));
    await waitFor(() => expect(toastTexts()).toContain('时间线已保存'));

    const [sent] = savedClips(app);
    expect(sent.map((c) => [c.take_id, c.start_s, c.in_s, c.out_s, c.duration_s])).toEqual([
      ['take-1', 0, 0, null, 4],
      ['take-2', 4, 0, 2, 6],
      ['take-2', 6, 2, null, 6],
      ['', 1, 0, 2, 0],
    ]);
    expect(sent.every((c) => !('id' in c))).toBe(true);
    expect(app.argsOf('edit_save')[0].tracks).toEqual(STORED.tracks);
  });

  it('keeps unsaved edits: no later result replaces them, an emptied timeline saves empty, leaving asks first', async () => {
    const app = openEditor({ edit_save: null });
    await waitFor(() => expect(block('c1')).toBeInTheDocument());
    for (const id of ['c1', 'c2', 's1']) {
      fireEvent.pointerDown(block(id), { button: 0 });
      await app.user.click(button('删除'));
    }
    await screen.findByText('时间线为空，点击自动导入把已生成的分镜排进来');

    // A refetch of the stored timeline (another part of the app invalidating it) changes nothing.
    app.answer('edit_get', { ...STORED, clips: STORED.clips.slice(0, 1) });
    await act(() => app.client.refetchQueries({ queryKey: ['editTimeline', 'p1'] }));
    expect(screen.getByText('时间线为空，点击自动导入把已生成的分镜排进来')).toBeInTheDocument();

    // Leaving through the sidebar asks; refusing stays.
    await app.user.click(screen.getByRole('link', { name: /任务/ }));
    const ask = await screen.findByRole('dialog');
    expect(ask).toHaveTextContent('时间线有未保存的修改');
    await app.user.click(within(ask).getByRole('button', { name: '取消' }));
    expect(window.location.hash).toBe('#/p/p1/editor');

    await app.user.click(button('保存'));
    await waitFor(() => expect(savedClips(app)).toEqual([[]]));
    await app.user.click(screen.getByRole('link', { name: /任务/ }));
    await waitFor(() => expect(window.location.hash).toBe('#/p/p1/tasks'));
    expect(screen.queryByRole('dialog')).not.toBeInTheDocument();
  });

  it('gives another project its own editor: unsaved edits of the last one are never saved into it', async () => {
    const other: Timeline = { clips: [clip('o1', 0, 0, 3, { take_id: 'take-9' })], tracks: [track(0)] };
    const app = openEditor({ edit_save: null, edit_get: ({ projectId }: { projectId: string }) => (projectId === 'p2' ? other : STORED) });
    await waitFor(() => expect(block('c1')).toBeInTheDocument());
    fireEvent.pointerDown(block('c1'), { button: 0 });
    await app.user.click(button('删除'));
    expect(block('c1')).toBeNull();

    act(() => {
      window.location.hash = '#/p/p2/editor';
    });
    // A changed address asks before it gives up the unsaved timeline; the director leaves.
    await waitFor(() => expect(confirmStore.getState().open).toBe(true));
    act(() => confirmStore.getState().respond(true));
    await waitFor(() => expect(block('o1')).toBeInTheDocument());
    expect(block('c2')).toBeNull();
    await app.user.click(button('保存'));
    await waitFor(() => expect(app.argsOf('edit_save')).toHaveLength(1));
    expect(app.argsOf('edit_save')[0].projectId).toBe('p2');
    expect(savedClips(app)[0].map((c) => c.take_id)).toEqual(['take-9']);
  });

  it('closes the gaps of the picture track for a transition on all, carrying the subtitle on the moved shot along', async () => {
    const gapped: Timeline = {
      clips: [clip('c1', 0, 0, 4), clip('c2', 0, 5, 6), withText(overlay('s1', 'subtitle', 1, 6, 2), '下一站')],
      tracks: STORED.tracks,
    };
    const app = openEditor({ edit_save: null, edit_get: gapped });
    await waitFor(() => expect(block('c2')).toBeInTheDocument());
    await app.user.click(button('一键转场'));
    await app.user.click(screen.getByRole('menuitem', { name: '淡入淡出' }));
    await app.user.click(button('保存'));
    await waitFor(() => expect(savedClips(app)).toHaveLength(1));
    expect(savedClips(app)[0].map((c) => [c.start_s, c.transition])).toEqual([
      [0, 'none'],
      [4, 'fade'],
      [5, 'none'],
    ]);
  });

  it('moves only the dragged block while the pointer moves, and changes the timeline on release', async () => {
    const app = openEditor({ edit_save: null });
    await waitFor(() => expect(block('c2')).toBeInTheDocument());
    const area = screen.getByTestId('track-area');
    const trackZeroRow = 24 + 40 + 20; // the ruler, then track 1 on top of track 0
    fireEvent.pointerDown(block('c2'), { button: 0, clientX: 200, clientY: trackZeroRow });
    fireEvent.pointerMove(area, { clientX: 300, clientY: trackZeroRow });
    fireEvent.pointerMove(area, { clientX: 400, clientY: trackZeroRow });
    // Five seconds on at 40 px per second: the block is shifted on screen, the timeline is not.
    expect(block('c2').style.translate).toBe('200px 0px');
    expect(block('c2').style.left).toBe('calc(4 * var(--px-per-s))');

    fireEvent.pointerUp(area, { clientX: 400, clientY: trackZeroRow });
    await waitFor(() => expect(block('c2').style.left).toBe('calc(9 * var(--px-per-s))'));
    expect(block('c2').style.translate).toBe('');
    await app.user.click(button('保存'));
    await waitFor(() => expect(savedClips(app)).toHaveLength(1));
    expect(savedClips(app)[0].map((c) => c.start_s)).toEqual([0, 9, 1]);
  });

  it('stores the timeline before generating subtitles and says why none came', async () => {
    const app = openEditor({
      edit_save: null,
      edit_gen_subtitles: fail('E_PARAM', '没有可用于生成字幕的台词'),
      edit_gen_subtitles_asr: fail('E_PARAM', '语音识别未返回字幕(可能无人声)'),
    });
    await waitFor(() => expect(block('c1')).toBeInTheDocument());
    // Every toast shown, also those that expired before the last call ended on a busy machine.
    const shown: string[][] = [];
    const stopWatching = toastStore.subscribe((state, previous) =>
      state.toasts.filter((toast) => !previous.toasts.includes(toast)).forEach((toast) => shown.push([toast.text, String(toast.type)])),
    );
    for (const entry of ['按台词生成(离线)', 'AI 语音识别(精确)']) {
      await app.user.click(button('一键字幕'));
      await app.user.click(screen.getByRole('menuitem', { name: new RegExp(entry.replace(/[()]/g, '\\$&')) }));
      // The stored timeline holds a subtitle already: regenerating asks first.
      await app.user.click(within(await screen.findByRole('dialog')).getByRole('button', { name: '确认' }));
      await waitFor(() => expect(button('一键字幕')).toBeEnabled());
    }
    expect(
      app.calls
        .map((c) => c.command)
        .filter((c) => c.startsWith('edit_') && !['edit_get', 'edit_clip_still', 'edit_unfinished_renders'].includes(c)),
    ).toEqual(['edit_save', 'edit_gen_subtitles', 'edit_save', 'edit_gen_subtitles_asr']);
    stopWatching();
    expect(shown).toEqual(
      expect.arrayContaining([
        ['没有可用于生成字幕的台词', 'warning'],
        ['正在识别配音, 请稍候…', 'info'],
        ['语音识别失败: 参数不完整或不合法: 语音识别未返回字幕(可能无人声)', 'error'],
      ]),
    );
  });

  it('shows the picture under the playhead, and a refused start of the video ends playing', async () => {
    let refuse: (reason: unknown) => void = () => undefined;
    const play = vi.spyOn(HTMLMediaElement.prototype, 'play').mockImplementation(() => new Promise<void>((_, reject) => (refuse = reject)));
    try {
      const app = openEditor();
      await waitFor(() => expect(block('c2')).toBeInTheDocument());
      const video = screen.getByTestId('preview').querySelector('video') as HTMLVideoElement;
      const shows = () => decodeURIComponent(video.getAttribute('src') ?? '');
      await waitFor(() => expect(shows()).toContain('/data/media/upload/c1.mp4'));
      seekTo(5);
      expect(shows()).toContain('/data/media/upload/c2.mp4');

      await app.user.click(button('播放'));
      await waitFor(() => expect(play).toHaveBeenCalled());
      expect(button('暂停')).toBeInTheDocument();
      await act(async () => refuse(new DOMException('refused', 'NotAllowedError')));
      expect(button('播放')).toBeInTheDocument();
      expect(screen.queryByRole('button', { name: '暂停' })).not.toBeInTheDocument();
    } finally {
      play.mockRestore();
    }
  });

  it('renders to the chosen height with progress, carries on when its dialog closes, and reports ffmpeg’s reason', async () => {
    const { app, finish } = openEditorRendering();
    await waitFor(() => expect(block('c1')).toBeInTheDocument());
    const dialog = await openExportDialog(app);
    const fileName = within(dialog).getByTestId('export-file-name').textContent ?? '';
    expect(fileName).toMatch(/^Night_ Train__\d{8}_\d{6}\.mp4$/);
    expect(dialog).toHaveTextContent('~3 MB');
    await app.user.click(within(dialog).getByRole('button', { name: '1080P' }));
    expect(dialog).toHaveTextContent('~6 MB');

    await app.user.click(within(dialog).getByRole('button', { name: '导出视频' }));
    await waitFor(() =>
      expect(app.argsOf('edit_export')).toEqual([{ projectId: 'p1', destPath: `/home/lin/Downloads/${fileName}`, height: 1080 }]),
    );
    expect(app.calls.findIndex((c) => c.command === 'edit_save')).toBeLessThan(app.calls.findIndex((c) => c.command === 'edit_export'));
    await app.emit('export_progress', progress({ run_id: 'run-1', percent: 41.6 }));
    // Another project's render (another window's) never moves this bar.
    await app.emit('export_progress', progress({ project_id: 'p2', run_id: 'run-2', percent: 88 }));
    expect(within(dialog).getByRole('progressbar')).toHaveAttribute('aria-valuenow', '42');

    await app.user.click(within(dialog).getByRole('button', { name: t('common.close') }));
    expect(screen.queryByRole('dialog')).not.toBeInTheDocument();
    expect(screen.getByTestId('export-running')).toHaveTextContent('导出中… 42%');
    await act(async () => finish());
    await waitFor(() => expect(screen.queryByTestId('export-running')).not.toBeInTheDocument());
    // The end is told in the dialog, opened again, with the way to the file.
    const ended = await screen.findByRole('dialog');
    expect(ended).toHaveTextContent('导出完成');
    await app.user.click(within(ended).getByRole('button', { name: '打开所在文件夹' }));
    await waitFor(() => expect(app.argsOf('__shell/reveal')).toEqual([{ path: `/home/lin/Downloads/${fileName}` }]));
    await app.user.click(within(ended).getByRole('button', { name: '完成' }));

    await app.user.click(button('导出视频'));
    app.answer('edit_export', fail('E_FFMPEG', '导出失败: clip.mp4: No such file or directory'));
    await app.user.click(within(await screen.findByRole('dialog')).getByRole('button', { name: '导出视频' }));
    await waitFor(() => expect(toastTexts()).toContain('ffmpeg 处理失败: 导出失败: clip.mp4: No such file or directory'));
    expect(within(screen.getByRole('dialog')).getByRole('button', { name: '导出视频' })).toBeEnabled();
  });

  it('asks before leaving a running render, goes on without the editor and tells its end on the other screen', async () => {
    const { app, finish } = openEditorRendering();
    await waitFor(() => expect(block('c1')).toBeInTheDocument());
    const dialog = await openExportDialog(app);
    const fileName = within(dialog).getByTestId('export-file-name').textContent ?? '';
    await app.user.click(within(dialog).getByRole('button', { name: '导出视频' }));
    await waitFor(() => expect(app.argsOf('edit_export')).toHaveLength(1));
    await app.user.click(within(dialog).getByRole('button', { name: t('common.close') }));

    // The timeline is saved, yet leaving asks while the render runs; refusing stays.
    await app.user.click(screen.getByRole('link', { name: /任务/ }));
    const ask = await screen.findByRole('dialog');
    expect(ask).toHaveTextContent('视频正在导出');
    await app.user.click(within(ask).getByRole('button', { name: '取消' }));
    expect(window.location.hash).toBe('#/p/p1/editor');
    await app.user.click(screen.getByRole('link', { name: /任务/ }));
    await app.user.click(within(await screen.findByRole('dialog')).getByRole('button', { name: '确认' }));
    await waitFor(() => expect(window.location.hash).toBe('#/p/p1/tasks'));

    await act(async () => finish());
    const told = await screen.findByRole('region', { name: '导出完成' });
    expect(told).toHaveTextContent(fileName);
    await app.user.click(within(told).getByRole('button', { name: '打开所在文件夹' }));
    await waitFor(() => expect(app.argsOf('__shell/reveal')).toEqual([{ path: `/home/lin/Downloads/${fileName}` }]));
    await app.user.click(within(told).getByRole('button', { name: '完成' }));
    expect(screen.queryByRole('region', { name: '导出完成' })).not.toBeInTheDocument();
  });

  it('stores the edits it renders as saved: the dialog says so first, and leaving afterwards asks nothing', async () => {
    const { app, finish } = openEditorRendering();
    await waitFor(() => expect(block('c2')).toBeInTheDocument());
    fireEvent.pointerDown(block('c2'), { button: 0, clientX: 240 });
    await app.user.click(button('删除'));
    const dialog = await openExportDialog(app);
    expect(within(dialog).getByTestId('export-stores')).toHaveTextContent('导出前会先保存当前时间线');
    await app.user.click(within(dialog).getByRole('button', { name: '导出视频' }));
    await waitFor(() => expect(app.argsOf('edit_export')).toHaveLength(1));
    expect(savedClips(app)[0].map((c) => c.file_path)).toEqual(['upload/c1.mp4', '']);
    expect(within(dialog).queryByTestId('export-stores')).not.toBeInTheDocument();
    await act(async () => finish());
    await app.user.click(within(await screen.findByRole('dialog')).getByRole('button', { name: '完成' }));

    await app.user.click(screen.getByRole('link', { name: /任务/ }));
    await waitFor(() => expect(window.location.hash).toBe('#/p/p1/tasks'));
    expect(confirmStore.getState().open).toBe(false);
  });

  it('follows a render the page did not start to its end, and refuses a second one in its dialog', async () => {
    const app = openEditor({ edit_get: { ...STORED, render: progress({ run_id: 'run-adopted', percent: 30 }) } });
    await waitFor(() => expect(screen.getByTestId('export-running')).toHaveTextContent('导出中… 30%'));
    await app.emit('export_progress', progress({ run_id: 'run-adopted', percent: 64.4 }));
    await app.emit('export_progress', progress({ project_id: 'p2', run_id: 'run-other', percent: 90 }));
    expect(screen.getByTestId('export-running')).toHaveTextContent('导出中… 64%');

    await app.user.click(button('导出视频'));
    const dialog = await screen.findByRole('dialog');
    expect(within(dialog).getByTestId('export-file-name')).toHaveTextContent('Night_ Train__20250304_050607.mp4');
    expect(within(dialog).getByRole('button', { name: '导出中…' })).toBeDisabled();

    await app.emit('export_progress', progress({ run_id: 'run-adopted', percent: 100, state: 'succeeded' }));
    await waitFor(() => expect(dialog).toHaveTextContent('导出完成'));
    expect(within(dialog).getByRole('progressbar')).toHaveAttribute('aria-valuenow', '100');
    await app.user.click(within(dialog).getByRole('button', { name: '完成' }));
    expect(app.argsOf('edit_export')).toEqual([]);
  });

  it('tells a start cut off before it reached the server, which started nothing, and takes the next press', async () => {
    const app = openEditor({ edit_save: null, edit_export: cutOff() });
    await waitFor(() => expect(block('c1')).toBeInTheDocument());
    const dialog = await openExportDialog(app);
    await app.user.click(within(dialog).getByRole('button', { name: '导出视频' }));
    await waitFor(() => expect(toastTexts()).toEqual([`${t('errors.E_CALL_CUT_OFF')}: Failed to fetch`]));
    expect(document.querySelector('[data-connection-notice]')).toBeNull();
    const again = within(dialog).getByRole('button', { name: '导出视频' });
    await waitFor(() => expect(again).toBeEnabled());
    app.answer('edit_export', null);
    await app.user.click(again);
    await waitFor(() => expect(app.argsOf('edit_export')).toHaveLength(2));
  });

  it('takes a render whose answer was cut off for running on, and a page loaded afterwards finds it', async () => {
    let cut: () => void = () => undefined;
    let reads = 0;
    const running = { ...STORED, render: progress({ run_id: 'run-cut', percent: 50 }) };
    const app = openEditor({
      edit_get: () => (++reads === 1 ? STORED : running),
      edit_save: null,
      edit_export: () => new Promise((resolve) => (cut = () => resolve(cutOff()))),
    });
    await waitFor(() => expect(block('c1')).toBeInTheDocument());
    const dialog = await openExportDialog(app);
    await app.user.click(within(dialog).getByRole('button', { name: '导出视频' }));
    await waitFor(() => expect(app.argsOf('edit_export')).toHaveLength(1));
    await app.emit('export_progress', progress({ run_id: 'run-cut', percent: 41.6 }));
    await app.user.click(within(dialog).getByRole('button', { name: t('common.close') }));

    await act(async () => cut());
    await waitFor(() => expect(screen.getByTestId('export-running')).toHaveTextContent('导出中… 50%'));
    expect(toastTexts()).toEqual([]);

    // As after a reload: a fresh page over the same tab.
    app.unmount();
    openEditor({ edit_get: running });
    await waitFor(() => expect(screen.getByTestId('export-running')).toHaveTextContent('导出中… 50%'));
  });

  it.each([
    [
      'a failure it did not see is told with its reason',
      progress({ run_id: 'run-failed', state: 'failed', error: { code: 'E_FFMPEG', detail: '导出失败: 磁盘已满' } }),
      'ffmpeg 处理失败: 导出失败: 磁盘已满',
    ],
    ['a success it did not see is told in the dialog', progress({ run_id: 'run-done', state: 'succeeded', percent: 100 }), '导出完成'],
  ])('tells the end of a render that ended before the page loaded: %s', async (_, render, told) => {
    openEditor({ edit_get: { ...STORED, render } });
    await waitFor(() => expect([...toastTexts(), screen.queryByRole('dialog')?.textContent ?? ''].join('\n')).toContain(told));
  });

  it('shows the render that runs already when a start is refused for it', async () => {
    let reads = 0;
    const app = openEditor({
      edit_get: () => (++reads === 1 ? STORED : { ...STORED, render: progress({ run_id: 'run-elsewhere', percent: 12 }) }),
      edit_save: null,
      edit_export: fail('E_TASK_STATE', '该项目的视频正在导出到 /tmp/a.mp4，完成后才能再次导出'),
    });
    await waitFor(() => expect(block('c1')).toBeInTheDocument());
    const dialog = await openExportDialog(app);
    await app.user.click(within(dialog).getByRole('button', { name: '导出视频' }));
    await waitFor(() => expect(toastTexts()).toContain('这个项目的视频正在导出，导出完成后才能再次导出'));
    await waitFor(() => expect(within(dialog).getByRole('button', { name: '导出中…' })).toBeDisabled());
    expect(within(dialog).getByRole('progressbar')).toHaveAttribute('aria-valuenow', '12');
  });
});

describe.each<LanguageCode>(['zh-CN', 'en-US'])('media import in %s', (lang) => {
  it("names the open dialog's video and audio filters in the language", async () => {
    const app = openEditor({ '__shell/dialog_open': null }, lang);
    await waitFor(() => expect(block('c1')).toBeInTheDocument());
    await app.user.click(button(translate(lang, 'edit.uploadVideo')));
    await waitFor(() => expect(app.argsOf('__shell/dialog_open')).toHaveLength(1));
    await app.user.click(button(translate(lang, 'edit.bgm')));
    await waitFor(() => expect(app.argsOf('__shell/dialog_open')).toHaveLength(2));
    const names = app.argsOf('__shell/dialog_open').map((args) => (args.filters as { name: string }[])[0].name);
    expect(names).toEqual([translate(lang, 'edit.videoFiles'), translate(lang, 'edit.audioFiles')]);
    expect(app.calls.some((c) => c.command === 'edit_import_media')).toBe(false);
  });
});
