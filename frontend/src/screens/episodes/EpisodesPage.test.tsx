import { act, fireEvent, screen, waitFor, within } from '@testing-library/react';
import { beforeAll, describe, expect, it } from 'vitest';
import type { Episode } from '../../bridge/api/episode';
import { queryKeys } from '../../bridge/queryKeys';
import { makeAsset, projectAnswers, toastTexts } from '../../../tests/support/assetFixtures';
import { withClocksStill } from '../../../tests/support/clocksStill';
import { refuseMovedTexts } from '../../../tests/support/movedTexts';
import { cutOff, fail, renderApp } from '../../../tests/support/renderApp';
import { preloadPages } from '../../../tests/support/preloadPages';

beforeAll(() => preloadPages('/p/p1/episodes', '/p/p1/shots', '/p/p1'));

// jsdom lays nothing out: an observer that never calls back lets the script editor mount.
globalThis.ResizeObserver ??= class {
  observe() {}
  unobserve() {}
  disconnect() {}
};

const episode = (over: Partial<Episode> = {}): Episode => ({
  id: 'e1',
  project_id: 'p1',
  no: 1,
  title: null,
  logline: null,
  script: null,
  recap: '上集回顾',
  status: 'planning',
  shot_count: 4,
  ...over,
});

const ASSETS = [makeAsset({ id: 'a1', name: '林夏' }), makeAsset({ id: 'a2', kind: 'prop', name: '怀表' })];

function openEpisodes(episodes: Episode[], answers: Record<string, unknown> = {}) {
  return renderApp({
    route: '/p/p1/episodes',
    answers: {
      ...projectAnswers,
      episode_list: episodes,
      episode_get: ({ id }: { id: string }) => episodes.find((e) => e.id === id),
      asset_list: ASSETS,
      // Stored as the native side stores it: later reads see the write.
      episode_update: ({ id, patch }: { id: string; patch: Partial<Episode> }) => {
        const at = episodes.findIndex((e) => e.id === id);
        episodes[at] = { ...episodes[at], ...patch };
        return episodes[at];
      },
      ...answers,
    },
  });
}

const button = (name: string | RegExp) => screen.getByRole('button', { name });
const card = (id: string) => document.querySelector(`[data-episode-card="${id}"]`) as HTMLElement;
const scriptField = () => document.querySelector('[data-episode-editor] textarea') as HTMLTextAreaElement;
const typeScript = (text: string) => fireEvent.input(scriptField(), { target: { value: text } });
const editor = () => screen.findByRole('textbox', { name: '集标题' });
const confirmWith = async (app: ReturnType<typeof renderApp>, message: string | RegExp, answer: '确认' | '取消') => {
  const dialog = (await screen.findByText(message)).closest('[role=dialog]') as HTMLElement;
  await app.user.click(within(dialog).getByRole('button', { name: answer }));
};

describe('episodes page', () => {
  it('shows the empty project with its new-episode button, and chooses the one episode a double click creates', async () => {
    const created = episode({ id: 'e9', no: 1 });
    const app = openEpisodes([], { episode_create: created });
    expect(await screen.findByText('还没有剧集，点击左下角新建')).toBeInTheDocument();
    app.answer('episode_list', [created]);
    // The first episode is made before the second click lands: that click still makes none.
    await withClocksStill(() => app.user.dblClick(button('+ 新建一集')));
    expect(await screen.findByText('第 1 集')).toBeInTheDocument();
    expect(app.argsOf('episode_create')).toEqual([{ projectId: 'p1' }]);
    await app.user.click(button('+ 新建一集'));
    await waitFor(() => expect(app.argsOf('episode_create')).toHaveLength(2));
  });

  it.each([
    ['a planned episode becomes scripted', 'planning', { status: 'scripted' }],
    ['a finished episode keeps its status', 'done', {}],
  ])('saves title, inserted asset and script: %s', async (_, status, statusPatch) => {
    const app = openEpisodes([episode({ status })]);
    await waitFor(() => expect(card('e1')).toHaveTextContent('E01'));
    const first = card('e1');
    expect(first).toHaveTextContent('未命名');
    expect(first).toHaveTextContent('4 shots');

    await app.user.type(await editor(), '夜车');
    expect(screen.getByRole('heading', { level: 2 })).toHaveTextContent('第 1 集 · 夜车');
    typeScript('场1 内景·车厢·夜\n');
    scriptField().setSelectionRange(scriptField().value.length, scriptField().value.length);
    await app.user.click(within(screen.getByRole('group', { name: '角色' })).getByRole('button', { name: '林夏' }));
    expect(within(screen.getByRole('group', { name: '场景' })).getByText('—')).toBeInTheDocument();
    await app.user.click(button('保存'));

    await waitFor(() => expect(toastTexts()).toContain('已保存'));
    expect(app.argsOf('episode_update')).toEqual([
      { id: 'e1', patch: { title: '夜车', script: '场1 内景·车厢·夜\n林夏', ...statusPatch }, basedOn: { title: '', script: '' } },
    ]);
  });

  it('keeps the texts and re-reads the list when a save fails', async () => {
    const app = openEpisodes([episode({ script: '场1 内景' })], { episode_update: fail('E_DB') });
    await app.user.type(await editor(), '夜车');
    const reads = app.argsOf('episode_list').length;
    await app.user.click(button('保存'));
    await waitFor(() => expect(toastTexts()).toContain('本地数据库错误'));
    await waitFor(() => expect(app.argsOf('episode_list').length).toBeGreaterThan(reads));
    expect(screen.getByRole('textbox', { name: '集标题' })).toHaveValue('夜车');
    expect(button('保存').className).toContain('bg-accent');
  });

  it('a second Ctrl+S during a held save stores what was typed since, and "已保存" is told once the fields are stored', async () => {
    let stored = episode({ script: '场1 内景' });
    let release = () => {};
    const held = new Promise<void>((resolve) => (release = resolve));
    let writes = 0;
    const app = openEpisodes([], {
      episode_list: () => [stored],
      episode_get: () => stored,
      episode_update: async ({ patch }: { patch: Partial<Episode> }) => {
        writes += 1;
        if (writes === 1) await held;
        return (stored = { ...stored, ...patch });
      },
    });
    await editor();
    const pressSave = () => fireEvent.keyDown(scriptField(), { key: 's', ctrlKey: true });
    typeScript('场1 内景\n第一次');
    pressSave();
    await waitFor(() => expect(writes).toBe(1));
    typeScript('场1 内景\n第一次\n第二次');
    pressSave();
    release();

    await waitFor(() => expect(stored.script).toBe('场1 内景\n第一次\n第二次'));
    await waitFor(() => expect(toastTexts()).toEqual(['已保存']));
    expect(app.argsOf('episode_update').map((args) => (args.patch as Partial<Episode>).script)).toEqual([
      '场1 内景\n第一次',
      '场1 内景\n第一次\n第二次',
    ]);
    expect(button('保存').className).not.toContain('bg-accent');
  });

  it('asks before unsaved edits are dropped for another episode, and deletes by the episode code', async () => {
    const app = openEpisodes([episode(), episode({ id: 'e2', no: 2, title: null, logline: '追车' })], { episode_delete: null });
    await app.user.type(await editor(), '改了');
    await app.user.click(within(card('e2')).getAllByRole('button')[0]);
    await confirmWith(app, '本集有未保存的修改，离开后将丢失。确定离开？', '取消');
    expect(screen.getByRole('textbox', { name: '集标题' })).toHaveValue('改了');

    await app.user.click(within(card('e2')).getByRole('button', { name: '删除' }));
    await confirmWith(app, '确定删除「E02」？该集的分镜和生成结果会一并删除，不可恢复。', '确认');
    await waitFor(() => expect(app.argsOf('episode_delete')).toEqual([{ id: 'e2' }]));
    expect(screen.getByRole('textbox', { name: '集标题' })).toHaveValue('改了');
  });

  it('drafts with the AI episode dialog: stores the editor first, sends the story so far, takes title and script', async () => {
    const app = openEpisodes([episode({ logline: '旧梗概', script: '旧剧本' })], {
      episode_ai_prev_recap: '  林夏上了夜车。 ',
      episode_ai_write_full: { title: ' 第一夜 ', logline: '模型梗概', recap: '', script: '场1 外景·站台·夜\n林夏：走。' },
    });
    await app.user.type(await editor(), '草稿名');
    await app.user.click(button('AI 一键创建剧集 ✦'));
    const dialog = await screen.findByRole('dialog');
    const logline = within(dialog).getByRole('textbox', { name: '本集梗概' });
    expect(logline).toHaveValue('旧梗概');
    await app.user.click(within(dialog).getByRole('button', { name: '自动生成前情' }));
    await waitFor(() => expect(within(dialog).getByRole('textbox', { name: '前情摘要' })).toHaveValue('林夏上了夜车。'));
    await app.user.clear(logline);
    await app.user.type(logline, '新梗概');
    await app.user.click(within(dialog).getByRole('button', { name: '一键生成' }));

    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(toastTexts()).toContain('已生成标题与剧本');
    expect(app.argsOf('episode_ai_write_full')).toEqual([{ episodeId: 'e1', instruction: '前情提要参考:\n林夏上了夜车。' }]);
    expect(app.argsOf('episode_update')).toEqual([
      { id: 'e1', patch: { title: '草稿名', logline: '新梗概', status: 'scripted' }, basedOn: { title: '', logline: '旧梗概' } },
      {
        id: 'e1',
        patch: { title: '第一夜', script: '场1 外景·站台·夜\n林夏：走。', status: 'scripted' },
        basedOn: { title: '草稿名', script: '旧剧本' },
      },
    ]);
    expect(screen.getByRole('textbox', { name: '集标题' })).toHaveValue('第一夜');
    expect(scriptField()).toHaveValue('场1 外景·站台·夜\n林夏：走。');
  });

  it('keeps the dialog open and the editor usable when the language model is out of quota', async () => {
    const app = openEpisodes([episode({ script: '旧剧本' })], { episode_ai_write_full: fail('E_QUOTA') });
    await editor();
    await app.user.click(button('AI 一键创建剧集 ✦'));
    await app.user.click(within(await screen.findByRole('dialog')).getByRole('button', { name: '一键生成' }));
    await waitFor(() => expect(toastTexts()).toContain('今日 AI 文本额度已用完，请明天再试'));
    expect(within(screen.getByRole('dialog')).getByRole('button', { name: '一键生成' })).toBeEnabled();
    expect(scriptField()).toHaveValue('旧剧本');
  });

  const DRAFT = { title: ' 第一夜 ', logline: '模型梗概', recap: '模型回顾', script: '场1 模型写的' };
  it.each([
    // Another writer stores a recap while the model writes: the draft's write-back leaves it alone.
    { during: 'a recap stored elsewhere during the call', recap: '别处写的回顾', reread: undefined },
    // The read after the answer is cut off: the paid answer still reaches the fields and the store.
    { during: 'the re-read after the call cut off', recap: '上集回顾', reread: cutOff() },
  ])('"AI 一键创建剧集" with $during: the answer is stored, only what the model wrote is sent', async ({ recap, reread }) => {
    let stored = episode({ script: '旧剧本' });
    const app = openEpisodes([], {
      episode_list: () => [stored],
      episode_get: reread ?? (() => stored),
      episode_update: ({ patch, basedOn }: { patch: Partial<Episode>; basedOn?: Partial<Episode> }) => {
        refuseMovedTexts(stored, patch, basedOn);
        return (stored = { ...stored, ...patch });
      },
      episode_ai_write_full: () => {
        stored = { ...stored, recap };
        return DRAFT;
      },
    });
    await editor();
    await app.user.click(button('AI 一键创建剧集 ✦'));
    await app.user.click(within(await screen.findByRole('dialog')).getByRole('button', { name: '一键生成' }));

    await waitFor(() => expect(toastTexts()).toEqual(['已生成标题与剧本']));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(app.argsOf('episode_update').at(-1)).toEqual({
      id: 'e1',
      patch: { title: '第一夜', script: '场1 模型写的', status: 'scripted' },
      basedOn: { title: '', script: '旧剧本' },
    });
    expect(stored).toMatchObject({ title: '第一夜', script: '场1 模型写的', recap });
    expect(screen.getByRole('textbox', { name: '集标题' })).toHaveValue('第一夜');
    expect(scriptField()).toHaveValue('场1 模型写的');
  });

  it('reviews the stored script: unsaved edits are saved first, the applied revision waits for a save', async () => {
    const app = openEpisodes([episode({ script: '场1 内景' })], {
      episode_ai_review: {
        summary: '节奏偏慢',
        issues: [{ category: '剧情', severity: 'high', title: '动机不足', detail: '', suggestion: '加一场争执' }],
        revised: '场1 内景\n林夏：我不走。',
      },
    });
    await editor();
    typeScript('场1 内景·客厅');
    await app.user.click(button('AI 制片监理'));
    const dialog = await screen.findByRole('dialog');
    await within(dialog).findByText('动机不足');
    expect(app.argsOf('episode_update')).toEqual([
      { id: 'e1', patch: { script: '场1 内景·客厅', status: 'scripted' }, basedOn: { script: '场1 内景' } },
    ]);
    await app.user.click(within(dialog).getByRole('button', { name: '一键采纳修改' }));
    expect(scriptField()).toHaveValue('场1 内景\n林夏：我不走。');
    expect(toastTexts()).toContain('已采纳修订，请检查并保存');
    expect(app.argsOf('episode_update')).toHaveLength(1);
    expect(button('保存').className).toContain('bg-accent');
  });

  it('splits after asking: stores the texts, then lands on the shot board of the episode', async () => {
    const app = openEpisodes([episode({ script: '场1 内景' })], { episode_split_shots: [{ id: 's1' }, { id: 's2' }] });
    await editor();
    typeScript('场1 内景·站台');
    await app.user.click(button('剧本 → 分镜拆解'));
    await confirmWith(app, /即将用 AI 把本集剧本拆解成分镜/, '确认');
    await waitFor(() => expect(window.location.hash).toBe('#/p/p1/shots?ep=e1'));
    expect(toastTexts()).toContain('已拆出 2 个分镜');
    expect(app.argsOf('episode_update')).toEqual([
      { id: 'e1', patch: { script: '场1 内景·站台', status: 'scripted' }, basedOn: { script: '场1 内景' } },
    ]);
    expect(app.argsOf('episode_split_shots')).toEqual([{ episodeId: 'e1' }]);
  });

  it('stays on the page with its texts when the split finds no shots', async () => {
    const app = openEpisodes([episode({ script: '场1 内景' })], { episode_split_shots: fail('E_LLM_FORMAT') });
    await editor();
    await app.user.click(button('剧本 → 分镜拆解'));
    await confirmWith(app, /即将用 AI 把本集剧本拆解成分镜/, '确认');
    await waitFor(() => expect(toastTexts()).toContain('AI 返回的内容无法识别，请重试'));
    expect(window.location.hash).toBe('#/p/p1/episodes');
    expect(button('剧本 → 分镜拆解')).toBeEnabled();
  });

  it('a title saved here keeps the script another window stored, which the untouched field shows', async () => {
    let stored = episode({ script: '场1 内景' });
    const app = openEpisodes([], {
      episode_list: () => [stored],
      episode_get: () => stored,
      episode_update: ({ patch }: { patch: Partial<Episode> }) => (stored = { ...stored, ...patch }),
    });
    await app.user.type(await editor(), '夜车');
    stored = { ...stored, script: '场1 内景\n林夏：别处写的。' };
    await act(() => app.client.invalidateQueries({ queryKey: queryKeys.episodes('p1') }));
    await waitFor(() => expect(scriptField()).toHaveValue('场1 内景\n林夏：别处写的。'));
    await app.user.click(button('保存'));
    await waitFor(() => expect(toastTexts()).toContain('已保存'));
    expect(app.argsOf('episode_update')).toEqual([{ id: 'e1', patch: { title: '夜车', status: 'scripted' }, basedOn: { title: '' } }]);
    expect(stored.script).toBe('场1 内景\n林夏：别处写的。');
  });

  const refused = { id: 'e1', patch: { script: '场1 内景\n我写的', status: 'scripted' }, basedOn: { script: '场1 内景' } };
  it.each([
    {
      choice: '保留我的',
      calls: [refused, { ...refused, basedOn: { script: '场1 内景\n代理写的' } }],
      shown: '场1 内景\n我写的',
      told: '已保存',
    },
    { choice: '保留已存的', calls: [refused], shown: '场1 内景\n代理写的', told: undefined },
    // Closed: nothing is written, no status either, and nothing is said to be saved.
    {
      choice: '关闭',
      calls: [refused],
      shown: '场1 内景\n我写的',
      told: '第 1 集的「剧本」尚未选定保留哪段文字：它没有保存，用到它的操作也没有运行。你的文字仍在输入框中。',
    },
  ])('a save over a script an agent stored since the typing began is refused and asks: $choice', async ({ choice, calls, shown, told }) => {
    let stored = episode({ script: '场1 内景' });
    const app = openEpisodes([], {
      episode_list: () => [stored],
      episode_get: () => stored,
      episode_update: ({ patch, basedOn }: { patch: Partial<Episode>; basedOn?: Partial<Episode> }) => {
        refuseMovedTexts(stored, patch, basedOn);
        return (stored = { ...stored, ...patch });
      },
    });
    await editor();
    typeScript('场1 内景\n我写的');
    // Stored elsewhere; this page has not read it yet.
    stored = { ...stored, script: '场1 内景\n代理写的' };
    await app.user.click(button('保存'));
    const question = (await screen.findByText(/你输入期间，第 1 集的「剧本」已被另一个窗口或助手保存为另一段文字/)).closest(
      '[role=dialog]',
    ) as HTMLElement;
    expect(app.argsOf('episode_update')).toEqual([refused]);
    await app.user.click(within(question).getByRole('button', { name: choice }));
    await waitFor(() => expect(app.argsOf('episode_update')).toEqual(calls));
    await waitFor(() => expect(scriptField()).toHaveValue(shown));
    await waitFor(() => expect(toastTexts()).toEqual(told ? [told] : []));
    expect(stored.status).toBe(choice === '保留我的' ? 'scripted' : 'planning');
  });

  it('"AI 一键创建剧集" over a script left undecided calls no model and keeps the typing', async () => {
    let stored = episode({ script: '场1 内景' });
    const app = openEpisodes([], {
      episode_list: () => [stored],
      episode_get: () => stored,
      episode_update: ({ patch, basedOn }: { patch: Partial<Episode>; basedOn?: Partial<Episode> }) => {
        refuseMovedTexts(stored, patch, basedOn);
        return (stored = { ...stored, ...patch });
      },
      episode_ai_write_full: { title: '模型标题', logline: '', recap: '', script: '场1 模型写的' },
    });
    await editor();
    typeScript('场1 内景\n我写的');
    stored = { ...stored, script: '场1 内景\n代理写的' };
    await app.user.click(button('AI 一键创建剧集 ✦'));
    await app.user.click(within(await screen.findByRole('dialog')).getByRole('button', { name: '一键生成' }));
    const question = (await screen.findByText(/你输入期间，第 1 集的「剧本」/)).closest('[role=dialog]') as HTMLElement;
    await app.user.click(within(question).getByRole('button', { name: '关闭' }));
    await waitFor(() =>
      expect(toastTexts()).toEqual(['第 1 集的「剧本」尚未选定保留哪段文字：它没有保存，用到它的操作也没有运行。你的文字仍在输入框中。']),
    );
    expect(app.argsOf('episode_ai_write_full')).toEqual([]);
    expect(scriptField()).toHaveValue('场1 内景\n我写的');
    expect(stored.script).toBe('场1 内景\n代理写的');
  });

  it("asks before the browser's Back leaves unsaved texts: staying keeps them, leaving goes back", async () => {
    window.history.replaceState(null, '', '#/p/p1');
    const app = openEpisodes([episode({ script: '场1 内景' })]);
    await editor();
    typeScript('场1 内景·未保存');
    act(() => window.history.back());
    await confirmWith(app, '本集有未保存的修改，离开后将丢失。确定离开？', '取消');
    expect(window.location.hash).toBe('#/p/p1/episodes');
    expect(scriptField()).toHaveValue('场1 内景·未保存');

    act(() => window.history.back());
    await confirmWith(app, '本集有未保存的修改，离开后将丢失。确定离开？', '确认');
    await waitFor(() => expect(window.location.hash).toBe('#/p/p1'));
    await waitFor(() => expect(document.querySelector('[data-episode-editor]')).toBeNull());
  });

  it('answers the window close: asks only while texts are unsaved', async () => {
    const app = openEpisodes([episode({ script: '场1 内景' })]);
    await editor();
    const close = window.__VELMORA_CLOSE__!;
    expect(await close.prepare()).toBe(false);
    typeScript('场1 内景·未保存');
    expect(await close.prepare()).toBe(true);
    const answer = close.confirm();
    await confirmWith(app, '本集有未保存的修改，离开后将丢失。确定离开？', '取消');
    expect(await answer).toBe(false);
  });
});
