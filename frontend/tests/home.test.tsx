import { screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import type { Project } from '../src/bridge/api/project';
import { giveElementsWindowSize } from './support/layoutSize';
import { fail, renderApp } from './support/renderApp';
import { preloadPages } from './support/preloadPages';

// The only piece a jsdom page cannot run is decoding a video: each extraction here waits for
// the test to end it, so the covers' line and cache can be watched.
const decodes = vi.hoisted(() => [] as { url: string; finish: (frame: string | Error) => void }[]);
vi.mock('../src/lib/image', async (original) => ({
  ...(await original<typeof import('../src/lib/image')>()),
  extractLastFrame: (url: string) =>
    new Promise<string>((resolve, reject) => {
      decodes.push({ url, finish: (frame) => (frame instanceof Error ? reject(frame) : resolve(frame)) });
    }),
}));

// Four columns, all rows in view.
giveElementsWindowSize();

beforeAll(() => preloadPages('/', '/p/p1'));

afterEach(() => {
  decodes.length = 0;
});

const project = (n: number, more: Partial<Project> = {}): Project => ({
  id: `p${n}`,
  title: `Project ${n}`,
  title_en: null,
  genre: null,
  logline: null,
  aspect_ratio: '9:16',
  style_prompt: '',
  negative_prompt: '',
  media_root: '',
  created_at: 1,
  updated_at: 100 + n,
  archived: 0,
  episode_count: 0,
  asset_count: 0,
  ...more,
});

const nightTrain = project(1, {
  title: '夜航西站',
  genre: '悬疑',
  logline: '一列夜车穿过雪桥，天亮时少了一个人。',
  episode_count: 3,
  asset_count: 7,
});

const base = {
  auth_status: { logged_in: true, email: 'neo@matrix.io', nickname: 'lumière', credits: 1280 },
  project_list: [nightTrain, project(2)],
  project_cover_video: null,
  storage_root: '/data/media',
};

const toastTexts = () => screen.queryAllByRole('status').map((toast) => toast.textContent);
const card = (title: string) => screen.getByRole('button', { name: new RegExp(title) }).closest('li')!;

describe('project home', () => {
  it('shows each project as a card with the account in the header, and opens a project on a click', async () => {
    const app = renderApp({ route: '/', answers: base });
    const first = within(await screen.findByRole('button', { name: /夜航西站/ }));
    expect(first.getByText('9:16 · 悬疑')).toBeInTheDocument();
    expect(first.getByText('一列夜车穿过雪桥，天亮时少了一个人。')).toBeInTheDocument();
    expect(first.getByText('3 集 · 7 素材')).toBeInTheDocument();
    expect(first.getByText('进行中')).toBeInTheDocument();
    expect(within(card('Project 2')).getByText('—')).toBeInTheDocument();
    expect(await screen.findByText('lumière')).toBeInTheDocument();
    expect(screen.getByText('L')).toBeInTheDocument();
    expect(screen.getByText('1280')).toBeInTheDocument();
    expect(app.argsOf('project_list')).toEqual([{ includeArchived: false }]);

    await app.user.click(screen.getByRole('button', { name: /Project 2/ }));
    await waitFor(() => expect(window.location.hash).toBe('#/p/p2'));
  });

  it('decodes at most two covers at once, keeps the gradient where one fails, and decodes each once', async () => {
    const projects = [1, 2, 3, 4].map((n) => project(n));
    const app = renderApp({
      route: '/',
      answers: { ...base, project_list: projects, project_cover_video: ({ projectId }: { projectId: string }) => `${projectId}/take.mp4` },
    });
    await waitFor(() => expect(app.argsOf('project_cover_video')).toHaveLength(4));
    await waitFor(() => expect(decodes).toHaveLength(2));
    await new Promise((resolve) => setTimeout(resolve, 300)); // every card has its path by now: two wait
    expect(decodes).toHaveLength(2);
    expect(decodes.map((d) => d.url)).toEqual([
      `${location.origin}/asset/${encodeURIComponent('/data/media/p1/take.mp4')}`,
      `${location.origin}/asset/${encodeURIComponent('/data/media/p2/take.mp4')}`,
    ]);
    decodes[0].finish('RlJBTUU=');
    decodes[1].finish(new Error('video load failed'));
    await waitFor(() => expect(decodes).toHaveLength(4));
    const cover = () => card('Project 1').querySelector('img');
    await waitFor(() => expect(cover()).toHaveAttribute('src', 'data:image/png;base64,RlJBTUU='));
    expect(card('Project 2').querySelector('img')).toBeNull();
    expect(card('Project 2').querySelector('button div')?.getAttribute('style')).toContain('linear-gradient(180deg');
    expect(toastTexts()).toEqual([]);

    // Back on the home page later: the frame comes from the cache, the failure is not retried.
    await app.user.click(screen.getByRole('button', { name: /Project 1/ }));
    await waitFor(() => expect(window.location.hash).toBe('#/p/p1'));
    window.location.hash = '#/';
    await waitFor(() => expect(cover()).toHaveAttribute('src', 'data:image/png;base64,RlJBTUU='));
    expect(decodes).toHaveLength(4);
  });

  it('draws only the rows on screen for hundreds of projects, and asks covers only for them', async () => {
    const projects = Array.from({ length: 300 }, (_, i) => project(i + 1));
    const app = renderApp({ route: '/', answers: { ...base, project_list: projects } });
    await screen.findByRole('button', { name: /Project 1\b/ });
    // 800 px show three rows of four; two more rows are drawn ahead.
    const drawn = () => screen.getAllByRole('heading', { level: 3 }).map((h) => h.textContent);
    expect(drawn()).toHaveLength(20);
    await waitFor(() => expect(app.argsOf('project_cover_video')).toHaveLength(20));
    const pane = screen.getByRole('heading', { name: '我的剧组' }).closest('.overflow-y-auto')!;
    pane.scrollTop = 50 * 278; // row 50 of 75
    pane.dispatchEvent(new Event('scroll'));
    await waitFor(() => expect(drawn()).toContain('Project 201'));
    expect(drawn()).not.toContain('Project 1');
    expect(drawn().length).toBeLessThanOrEqual(36);
  });

  it('exports a card as a package and imports one, through the panels and the error rule', async () => {
    const app = renderApp({
      route: '/',
      answers: {
        ...base,
        '__shell/dialog_save': '/home/u/夜航西站.vmpkg',
        project_export_package: { media_files: 4, path: '/home/u/夜航西站.vmpkg' },
        '__shell/dialog_open': '/home/u/old.vmpkg',
        project_import_package: fail('E_PKG_VERSION', 'unsupported format 9'),
      },
    });
    await app.user.click(
      within(await screen.findByRole('button', { name: /夜航西站/ }).then((b) => b.closest('li')!)).getByTitle('打包导出 .vmpkg'),
    );
    await waitFor(() => expect(toastTexts()).toEqual(['已导出（4 个媒体文件）']));
    expect(app.argsOf('__shell/dialog_save')).toEqual([
      { defaultPath: '夜航西站.vmpkg', filters: [{ name: 'Velmora Package', extensions: ['vmpkg'] }] },
    ]);
    expect(app.argsOf('project_export_package')).toEqual([{ projectId: 'p1', destFile: '/home/u/夜航西站.vmpkg' }]);
    expect(window.location.hash).toBe('#/');

    const importButton = screen.getByRole('button', { name: '导入 .vmpkg' });
    await app.user.click(importButton);
    await waitFor(() => expect(toastTexts()).toContain('不支持的项目包版本'));
    expect(app.argsOf('project_import_package')).toEqual([{ srcFile: '/home/u/old.vmpkg' }]);

    let finish: (value: unknown) => void = () => undefined;
    app.answer('project_import_package', () => new Promise((resolve) => (finish = resolve)));
    app.answer('project_list', [project(9, { title: 'Imported' }), nightTrain, project(2)]);
    await app.user.click(importButton);
    await waitFor(() => expect(importButton).toBeDisabled());
    finish({ media_files: 2, project_id: 'p9', title: 'Imported' });
    await waitFor(() => expect(toastTexts()).toContain('已导入「Imported」（2 个媒体文件）'));
    expect(await screen.findByRole('button', { name: /Imported/ })).toBeInTheDocument();
    expect(importButton).toBeEnabled();
    expect(window.location.hash).toBe('#/');

    // A cancelled panel does nothing.
    app.answer('__shell/dialog_open', null);
    await app.user.click(importButton);
    await waitFor(() => expect(app.argsOf('__shell/dialog_open')).toHaveLength(3));
    expect(app.argsOf('project_import_package')).toHaveLength(2);
  });
});

describe('new-project dialog', () => {
  const styles = [
    { id: 's1', name: 'Noir', prompt: 'film noir, hard shadows', image_url: '' },
    { id: 's2', name: 'Ink', prompt: 'ink wash painting', image_url: 'https://styles.example/ink.png' },
  ];

  it('creates a project from what was typed and chosen, then opens it', async () => {
    const app = renderApp({
      route: '/',
      answers: {
        ...base,
        styles_sync: fail('E_NETWORK'),
        styles_list: styles,
        ai_suggest_project: [{ title: 'Unused', logline: '雪夜列车上，乘务员发现少了一名乘客。' }],
        project_create: ({ input }: { input: { title: string } }) => project(7, { title: input.title }),
      },
    });
    await app.user.click(await screen.findByRole('button', { name: '+ 新建项目' }));
    const dialog = within(screen.getByRole('dialog'));
    const create = dialog.getByRole('button', { name: '创建' });
    const refine = dialog.getByRole('button', { name: 'AI 优化' });
    expect(dialog.getByPlaceholderText('如：夜航西站')).toHaveFocus();
    expect(create).toBeDisabled();
    expect(refine).toBeDisabled();
    expect(refine).toHaveAttribute('title', '先写一句梗概，AI 才能优化');

    await app.user.type(dialog.getByPlaceholderText('如：夜航西站'), ' 夜航西站 ');
    await app.user.click(dialog.getByRole('button', { name: '悬疑' }));
    await app.user.type(dialog.getByRole('textbox', { name: '一句话梗概' }), '夜车 少了一人');
    await app.user.click(dialog.getByRole('button', { name: /16:9/ }));
    await app.user.click(await dialog.findByRole('button', { name: /Ink/ }));
    expect(dialog.getByText('ink wash painting', { selector: 'p' })).toBeInTheDocument();
    // A tile whose picture does not load shows its name.
    dialog.getByRole('img', { name: 'Ink' }).dispatchEvent(new Event('error'));
    await waitFor(() => expect(dialog.queryByRole('img', { name: 'Ink' })).toBeNull());

    await app.user.click(refine);
    await waitFor(() => expect(dialog.getByRole('textbox', { name: '一句话梗概' })).toHaveValue('雪夜列车上，乘务员发现少了一名乘客。'));
    expect(app.argsOf('ai_suggest_project')).toEqual([{ keywords: '夜车 少了一人', genre: '悬疑' }]);
    expect(dialog.getByPlaceholderText('如：夜航西站')).toHaveValue(' 夜航西站 ');

    await app.user.click(create);
    await waitFor(() => expect(window.location.hash).toBe('#/p/p7'));
    expect(app.argsOf('project_create')).toEqual([
      {
        input: {
          title: ' 夜航西站 ',
          genre: '悬疑',
          logline: '雪夜列车上，乘务员发现少了一名乘客。',
          aspect_ratio: '16:9',
          style_prompt: 'ink wash painting',
        },
      },
    ]);
    expect(toastTexts()).toContain('已创建「 夜航西站 」');
  });

  it('keeps its values over a reopening, syncs the styles each time, and reports failures by their code', async () => {
    const app = renderApp({
      route: '/',
      answers: {
        ...base,
        styles_sync: styles,
        ai_suggest_project: fail('E_QUOTA'),
        project_create: fail('E_DB', 'disk I/O error'),
      },
    });
    await app.user.click(await screen.findByRole('button', { name: '+ 新建项目' }));
    let dialog = within(screen.getByRole('dialog'));
    await app.user.type(dialog.getByPlaceholderText('如：夜航西站'), 'Night Train');
    await app.user.type(dialog.getByLabelText('自定义…'), '  赛博 朋克');
    expect(dialog.getByLabelText('自定义…')).toHaveValue('  赛博 朋克');
    await app.user.type(dialog.getByRole('textbox', { name: '一句话梗概' }), 'x');
    await app.user.click(dialog.getByRole('button', { name: 'AI 优化' }));
    await waitFor(() => expect(toastTexts()).toContain('今日 AI 文本额度已用完，请明天再试'));
    expect(app.argsOf('ai_suggest_project')).toEqual([{ keywords: 'x', genre: '赛博 朋克' }]);

    await app.user.click(dialog.getByRole('button', { name: '取消' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    await app.user.click(screen.getByRole('button', { name: '+ 新建项目' }));
    dialog = within(screen.getByRole('dialog'));
    expect(dialog.getByPlaceholderText('如：夜航西站')).toHaveValue('Night Train');
    expect(dialog.getByLabelText('自定义…')).toHaveValue('  赛博 朋克');
    await waitFor(() => expect(app.argsOf('styles_sync')).toHaveLength(2));

    await app.user.click(dialog.getByRole('button', { name: '创建' }));
    await waitFor(() => expect(toastTexts()).toContain('本地数据库错误'));
    expect(screen.getByRole('dialog')).toBeInTheDocument();
    expect(dialog.getByRole('button', { name: '创建' })).toBeEnabled();
    expect(window.location.hash).toBe('#/');
  });
});
