import { act, fireEvent, screen, waitFor, within } from '@testing-library/react';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { ShotDTO } from '../src/bridge/api/shot';
import { queryKeys } from '../src/bridge/queryKeys';
import { boundedText, PASSAGE_CHARS } from '../src/lib/boundedText';
import { confirmStore } from '../src/stores/confirm';
import { makeAsset, projectAnswers, toastTexts } from './support/assetFixtures';
import { withClocksStill } from './support/clocksStill';
import { refuseMovedTexts } from './support/movedTexts';
import { cutOff, fail, renderApp, sessionUnknown } from './support/renderApp';
import { preloadPages } from './support/preloadPages';
import { makeShot } from './support/shotFixtures';

beforeAll(() => preloadPages('/p/p1/shots'));

// The shot board over the fake native side: two episodes, the second opened by its address.
const EPISODES = [
  { id: 'e1', project_id: 'p1', no: 1, title: '序章', shot_count: 0, status: 'planning' },
  { id: 'e2', project_id: 'p1', no: 2, title: '夜车', shot_count: 3, status: 'scripted' },
];

const shot = (id: string, no: number, over: Partial<ShotDTO> = {}): ShotDTO =>
  makeShot({ id, episode_id: 'e2', shot_no: no, order_key: String(no), action_prompt: `动作 ${no}`, ...over });

const LIN = makeAsset({ id: 'a1', name: '林夏', kind: 'character' });
const STATION = makeAsset({ id: 'a2', name: '站台(夜)', kind: 'scene' });

const COMPOSED = {
  text: '电影感。林夏跑向站台',
  segments: [
    { kind: 'style', text: '电影感' },
    { kind: 'action', text: '林夏跑向站台' },
  ],
  ref_images: [{ asset_id: 'a1', asset_name: '林夏', kind: 'character', path: 'a.png', view: null }],
  ref_limit: 4,
  truncated: [],
};

/** A store of shots that the shot commands change, so re-reads see what was written. */
function shotStore(initial: ShotDTO[]) {
  let shots = initial;
  const patch = (id: string, change: Partial<ShotDTO>) => {
    shots = shots.map((s) => (s.id === id ? { ...s, ...change } : s));
    return shots.find((s) => s.id === id);
  };
  return {
    shot_list: () => shots,
    shot_update: ({ id, patch: p, basedOn }: { id: string; patch: Partial<ShotDTO>; basedOn?: Partial<ShotDTO> }) => {
      refuseMovedTexts(
        shots.find((s) => s.id === id)!,
        p,
        basedOn,
      );
      return patch(id, p);
    },
    shot_set_assets: ({ shotId, picks }: { shotId: string; picks: { asset_id: string }[] }) =>
      patch(shotId, {
        assets: picks.map((pick) => {
          const asset = [LIN, STATION].find((a) => a.id === pick.asset_id)!;
          return { shot_id: shotId, asset_id: asset.id, asset_version: 1, variant_key: null, name: asset.name, kind: asset.kind };
        }),
      }),
    shot_generate: ({ shotId }: { shotId: string }) => {
      patch(shotId, { last_task_status: 'queued' });
      return `task-${shotId}`;
    },
    set: (next: ShotDTO[]) => {
      shots = next;
    },
  };
}

function openBoard(shots: ShotDTO[], answers: Record<string, unknown> = {}) {
  const store = shotStore(shots);
  const app = renderApp({
    route: '/p/p1/shots?ep=e2',
    answers: {
      ...projectAnswers,
      episode_list: EPISODES,
      asset_list: [LIN, STATION],
      shot_compose_prompt: COMPOSED,
      take_list: [],
      settings_get: { logged_in: 'true' },
      ai_models: { video: [{ id: 'v1', name: 'V1', is_default: true, max_duration_s: 12 }], image: [], llm: [] },
      ai_estimate: { credits: 30, sufficient: true, balance: 500 },
      ...store,
      ...answers,
    },
  });
  return { ...app, store };
}

// jsdom lays nothing out: the shot list, which draws only the cards in view, gets a column
// the height of a window to fill.
beforeAll(() => Object.defineProperty(HTMLElement.prototype, 'clientHeight', { configurable: true, get: () => 800 }));
afterAll(() => Reflect.deleteProperty(HTMLElement.prototype, 'clientHeight'));
// A text a test could not store is kept for the page: each test starts without one, in a tab of its own.
beforeEach(() => {
  sessionStorage.clear();
  localStorage.clear();
});

const editor = () => document.querySelector('[data-shot-editor]') as HTMLElement;
const card = (id: string) => document.querySelector(`[data-shot-card="${id}"]`) as HTMLElement;

describe('shot board', () => {
  it('opens the episode named in the address with its summary, statuses and the first shot composed', async () => {
    openBoard([
      shot('s1', 1, { action_prompt: '' }),
      shot('s2', 2, { take_count: 2, last_task_status: 'failed' }),
      shot('s3', 3, { take_count: 1, selected_take_id: 't9', last_task_status: 'polling', duration_s: 8 }),
    ]);
    await waitFor(() => expect(card('s3')).toBeInTheDocument());
    expect(screen.getByRole('button', { expanded: false })).toHaveTextContent('E02夜车');
    expect(document.querySelector('[data-shot-summary]')).toHaveTextContent('3 镜 · 预计全集 20s');
    expect(['s1', 's2', 's3'].map((id) => card(id).dataset.status)).toEqual(['none', 'review', 'generating']);
    expect(card('s1')).toHaveTextContent('—');

    await waitFor(() => expect(editor().querySelectorAll('[data-segment]')).toHaveLength(2));
    expect(editor()).toHaveTextContent('C01');
    expect(editor().querySelector('[data-ref-count]')).toHaveTextContent('1 / 4 图');

    fireEvent.click(card('s3'));
    await waitFor(() => expect(editor()).toHaveTextContent('C03'));
    expect(within(editor()).getByRole('button', { name: '已入队…' })).toBeDisabled();
  });

  it('reviews the shot and stores the adopted revision as its action', async () => {
    const app = openBoard([shot('s1', 1, { action_prompt: '跑向' })], {
      shot_ai_review: {
        issues: [{ category: 'plot', severity: 'warning', title: '动作含糊', detail: '缺少镜头运动', suggestion: '补充跟拍' }],
        revised: '林夏冲向站台，镜头跟拍',
      },
    });
    await waitFor(() => expect(editor()).toHaveTextContent('C01'));
    await app.user.click(within(editor()).getByRole('button', { name: 'AI 制片监理' }));
    await app.user.click(await screen.findByRole('button', { name: '一键采纳修改' }));
    await waitFor(() =>
      expect(app.argsOf('shot_update')).toEqual([
        { id: 's1', patch: { action_prompt: '林夏冲向站台，镜头跟拍' }, basedOn: { action_prompt: '跑向' } },
      ]),
    );
    expect(app.argsOf('shot_ai_review')).toEqual([{ shotId: 's1' }]);
    expect(editor().querySelector('[data-shot-action]')).toHaveValue('林夏冲向站台，镜头跟拍');
    // Stored at once: nothing is left for the user to save.
    await waitFor(() => expect(toastTexts()).toContain('已采纳修订并保存'));
  });

  it('writes and removes an @mention with its pick while the action field has the focus', async () => {
    const app = openBoard([shot('s1', 1, { action_prompt: '跑向' })]);
    const action = await waitFor(() => editor().querySelector('[data-shot-action]') as HTMLTextAreaElement);
    await app.user.click(action);
    action.setSelectionRange(0, 0);
    const tile = (id: string) => editor().querySelector(`[data-asset-tile="${id}"]`) as HTMLElement;
    // The text is stored before the pick: the two land together, never the pick alone.
    const writes = () => app.calls.map((c) => c.command).filter((command) => command === 'shot_update' || command === 'shot_set_assets');
    expect(tile('a2')).toHaveAttribute('title', '焦点在提示词框，点击素材插入 @提及');

    await app.user.click(tile('a2'));
    await waitFor(() => expect(app.argsOf('shot_set_assets')).toHaveLength(1));
    expect(app.argsOf('shot_update')[0]).toEqual({
      id: 's1',
      patch: { action_prompt: '@a2 站台(夜) 跑向' },
      basedOn: { action_prompt: '跑向' },
    });
    expect(app.argsOf('shot_set_assets')[0]).toEqual({ shotId: 's1', picks: [{ asset_id: 'a2' }] });
    expect(writes()).toEqual(['shot_update', 'shot_set_assets']);
    await waitFor(() => expect(tile('a2')).toHaveAttribute('aria-pressed', 'true'));
    expect(document.activeElement).toBe(action);

    await app.user.click(tile('a2'));
    await waitFor(() => expect(app.argsOf('shot_set_assets')).toHaveLength(2));
    expect(app.argsOf('shot_update')[1]).toEqual({
      id: 's1',
      patch: { action_prompt: '跑向' },
      basedOn: { action_prompt: '@a2 站台(夜) 跑向' },
    });
    expect(app.argsOf('shot_set_assets')[1]).toEqual({ shotId: 's1', picks: [] });
    expect(writes()).toEqual(['shot_update', 'shot_set_assets', 'shot_update', 'shot_set_assets']);
    expect(action.value).toBe('跑向');
  });

  it('shows a failed save and re-reads the shot; a blur without change stores nothing', async () => {
    const app = openBoard([shot('s1', 1)], { shot_update: fail('E_DB') });
    const dialogue = await waitFor(() => editor().querySelector('[data-shot-dialogue]') as HTMLTextAreaElement);
    const reads = () => app.argsOf('shot_list').length;
    await app.user.click(dialogue);
    await app.user.tab();
    expect(app.argsOf('shot_update')).toHaveLength(0);

    await app.user.type(dialogue, '上车吧');
    const before = reads();
    await app.user.tab();
    await waitFor(() => expect(toastTexts()).toContain('本地数据库错误'));
    expect(app.argsOf('shot_update')[0]).toEqual({ id: 's1', patch: { dialogue: '上车吧' }, basedOn: { dialogue: '' } });
    await waitFor(() => expect(reads()).toBeGreaterThan(before));
    expect(dialogue.value).toBe('上车吧');
  });
  it('a text changed elsewhere shows in the open editor, a pass through its field writes nothing back, and typing over it asks first', async () => {
    const app = openBoard([shot('s1', 1, { action_prompt: '旧动作', dialogue: '旧台词' })]);
    const action = await waitFor(() => editor().querySelector('[data-shot-action]') as HTMLTextAreaElement);
    const dialogue = editor().querySelector('[data-shot-dialogue]') as HTMLTextAreaElement;
    await app.user.type(dialogue, '！');
    // Another window stores both texts while the director types the dialogue.
    app.store.set([shot('s1', 1, { action_prompt: '新动作', dialogue: '别处的台词' })]);
    await act(() => app.client.invalidateQueries({ queryKey: queryKeys.shots() }));
    await waitFor(() => expect(action.value).toBe('新动作'));
    expect(dialogue.value).toBe('旧台词！');

    await app.user.click(action);
    await app.user.click(dialogue);
    await app.user.tab();
    // The dialogue was typed over a text stored since: the director says which one stays.
    const question = (await screen.findByText(/你输入期间，镜头 C01的「台词」已被另一个窗口或助手保存为另一段文字/)).closest(
      '[role=dialog]',
    ) as HTMLElement;
    // The store refused the typing's write: its base had moved.
    const refused = { id: 's1', patch: { dialogue: '旧台词！' }, basedOn: { dialogue: '旧台词' } };
    expect(app.argsOf('shot_update')).toEqual([refused]);
    await app.user.click(within(question).getByRole('button', { name: '保留我的' }));
    await waitFor(() =>
      expect(app.argsOf('shot_update')).toEqual([
        refused,
        { id: 's1', patch: { dialogue: '旧台词！' }, basedOn: { dialogue: '别处的台词' } },
      ]),
    );
  });

  it('stores the focused field when another shot is chosen', async () => {
    const app = openBoard([shot('s1', 1), shot('s2', 2)]);
    const dialogue = await waitFor(() => editor().querySelector('[data-shot-dialogue]') as HTMLTextAreaElement);
    await app.user.type(dialogue, '上车吧');
    // A pointer press on another card: the field is left only as the editor goes.
    act(() => card('s2').click());
    await waitFor(() =>
      expect(app.argsOf('shot_update')).toEqual([{ id: 's1', patch: { dialogue: '上车吧' }, basedOn: { dialogue: '' } }]),
    );
  });

  it('a text refused for its length stays in its field, also when the shot is chosen again, with the field and its limit named', async () => {
    openBoard([shot('s1', 1), shot('s2', 2)], { shot_update: fail('E_PARAM', 'action_prompt is longer than 50000 characters') });
    const action = await waitFor(() => editor().querySelector('[data-shot-action]') as HTMLTextAreaElement);
    const long = '雪'.repeat(50_001);
    act(() => action.focus());
    fireEvent.change(action, { target: { value: long } });
    expect(editor().querySelector('[data-limit-counter="action_prompt"]')).toHaveTextContent('50001 / 50000 字');
    act(() => action.blur());
    await waitFor(() => expect(toastTexts()).toContain('动作描述最多 50000 个字'));
    act(() => action.focus());
    expect(action.value).toBe(long);

    act(() => card('s2').click());
    await waitFor(() => expect(editor().getAttribute('data-shot-editor')).toBe('s2'));
    act(() => card('s1').click());
    const again = await waitFor(() => {
      const field = editor().querySelector('[data-shot-action]') as HTMLTextAreaElement;
      expect(editor().querySelector('[data-limit-counter="action_prompt"]')).toHaveTextContent('50001 / 50000 字');
      return field;
    });
    act(() => again.focus());
    expect(again.value).toBe(long);
  });

  it('deleting the open shot opens the first one left; deleting the last leaves the empty board', async () => {
    const app = openBoard([shot('s1', 1), shot('s2', 2)], { shot_delete: null });
    await waitFor(() => expect(editor()).toHaveTextContent('C01'));
    for (const [left, shown] of [
      [[shot('s2', 2)], 'C02'],
      [[], null],
    ] as const) {
      await app.user.click(within(editor()).getByRole('button', { name: '删除分镜' }));
      await waitFor(() => expect(confirmStore.getState().open).toBe(true));
      app.store.set([...left]);
      confirmStore.getState().respond(true);
      if (shown) await waitFor(() => expect(editor()).toHaveTextContent(shown));
      else await waitFor(() => expect(editor()).toBeNull());
    }
    expect(screen.getByText('选择或新建一个分镜')).toBeInTheDocument();
    expect(app.argsOf('shot_delete')).toEqual([{ id: 's1' }, { id: 's2' }]);
  });

  const written = shot('s9', 2, { action_prompt: '续写的一镜' });
  it.each([
    ['selects the written shot', written, '已续写下一镜, 素材已自动选好', 'C02'],
    ['says the daily allowance is used up', fail('E_QUOTA'), '今日 AI 文本额度已用完，请明天再试', 'C01'],
    ['says the cloud is unreachable', fail('E_NETWORK'), '网络不可用', 'C01'],
  ])('AI continuation %s', async (_case, answer, toast, shownCode) => {
    const app = openBoard([shot('s1', 1)]);
    await waitFor(() => expect(card('s1')).toBeInTheDocument());
    // The stored list as it stands after the call: the written shot appended when there is one.
    if (answer === written) app.store.set([shot('s1', 1), written]);
    app.answer('shot_ai_continue', answer);
    await app.user.click(screen.getByRole('button', { name: 'AI 续写' }));
    await waitFor(() => expect(toastTexts()).toContain(toast));
    expect(app.argsOf('shot_ai_continue')).toEqual([{ episodeId: 'e2' }]);
    await waitFor(() => expect(editor()).toHaveTextContent(shownCode));
  });
});

describe('shot generation and takes', () => {
  it('stores a moved duration first, then queues once with the override and no frame when the previous shot has no take', async () => {
    const app = openBoard([shot('s1', 1), shot('s2', 2)]);
    await waitFor(() => expect(card('s2')).toBeInTheDocument());
    fireEvent.click(card('s2'));
    await waitFor(() => expect(editor()).toHaveTextContent('C02'));

    fireEvent.change(within(editor()).getByRole('slider'), { target: { value: '9' } });
    await app.user.click(within(editor()).getByRole('button', { name: '临时手动覆盖' }));
    const override = editor().querySelector('[data-prompt-override]') as HTMLTextAreaElement;
    await app.user.clear(override);
    await app.user.type(override, '只要这一句');
    await app.user.click(within(editor()).getByRole('checkbox'));
    const generate = within(editor()).getByRole('button', { name: '生成本镜' });
    await withClocksStill(() => app.user.dblClick(generate));

    await waitFor(() => expect(app.argsOf('shot_generate')).toHaveLength(1));
    expect(app.argsOf('shot_update')).toEqual([{ id: 's2', patch: { duration_s: 9 } }]);
    const updateAt = app.calls.findIndex((c) => c.command === 'shot_update');
    expect(app.calls.findIndex((c) => c.command === 'shot_generate')).toBeGreaterThan(updateAt);
    expect(app.argsOf('take_list')).toContainEqual({ shotId: 's1' });
    expect(app.argsOf('shot_generate')[0]).toEqual({ shotId: 's2', overridePrompt: '只要这一句' });
    await waitFor(() => expect(toastTexts()).toContain('已入队…'));
    expect(toastTexts()).not.toContain('上一镜尾帧提取失败，将不承接');
  });

  it('numbers the takes, saves one through the save panel and toggles the selection', async () => {
    const takes = [
      { id: 't3', shot_id: 's7', task_id: 'x', file_path: 'takes/3.mp4', thumb_path: null, duration_s: 6, sha256: null, created_at: 3 },
      { id: 't2', shot_id: 's7', task_id: 'x', file_path: 'takes/2.mp4', thumb_path: null, duration_s: 6, sha256: null, created_at: 2 },
      { id: 't1', shot_id: 's7', task_id: 'x', file_path: 'takes/1.mp4', thumb_path: null, duration_s: 6, sha256: null, created_at: 1 },
    ];
    const app = openBoard([shot('s7', 7, { take_count: 3, selected_take_id: 't3' })], {
      take_list: takes,
      take_select: null,
      save_take_file: null,
      '__shell/dialog_save': '/home/lin/C07_take3.mp4',
    });
    await waitFor(() => expect(editor().querySelectorAll('[data-take]')).toHaveLength(3));
    const take = (id: string) => editor().querySelector(`[data-take="${id}"]`) as HTMLElement;
    expect(take('t3')).toHaveTextContent('Take 3');
    expect(take('t1')).toHaveTextContent('Take 1');
    await waitFor(() =>
      expect(take('t3').querySelector('video')).toHaveAttribute('src', expect.stringContaining(encodeURIComponent('/media/takes/3.mp4'))),
    );

    await app.user.click(within(take('t3')).getByRole('button', { name: '下载视频' }));
    await waitFor(() => expect(toastTexts()).toContain('已保存视频'));
    expect(app.argsOf('__shell/dialog_save')[0]).toEqual({
      defaultPath: 'C07_take3.mp4',
      filters: [{ name: 'Video', extensions: ['mp4'] }],
    });
    expect(app.argsOf('save_take_file')[0]).toEqual({ filePath: 'takes/3.mp4', destPath: '/home/lin/C07_take3.mp4' });

    await app.user.click(within(take('t3')).getByRole('button', { name: '选用条 ◉' }));
    await app.user.click(within(take('t1')).getByRole('button', { name: '标记选用' }));
    await waitFor(() => expect(app.argsOf('take_select')).toHaveLength(2));
    expect(app.argsOf('take_select')).toEqual([
      { shotId: 's7', takeId: null },
      { shotId: 's7', takeId: 't1' },
    ]);
  });

  it('generates the whole episode without a second charge for a running shot, the cost unknown when an estimate failed', async () => {
    const shots = [shot('s1', 1), shot('s2', 2, { duration_s: 9 }), shot('s3', 3, { take_count: 1 })];
    const app = openBoard(shots, {
      ai_estimate: ({ durationS }: { durationS: number }) =>
        durationS === 9 ? fail('E_NETWORK') : { credits: 30, balance: 500, sufficient: true },
    });
    await waitFor(() => expect(card('s2')).toBeInTheDocument());
    // Meanwhile another window started shot 2: the board's list has not heard of it yet.
    app.store.set([shots[0], { ...shots[1], last_task_status: 'queued' }, shots[2]]);
    await app.user.click(screen.getByRole('button', { name: '一键创建整集' }));
    await waitFor(() => expect(confirmStore.getState().open).toBe(true));
    expect(confirmStore.getState().options?.message).toContain('本集有 1 个待生成分镜');
    expect(confirmStore.getState().options?.message).toContain('预计消耗 30 钻石');

    confirmStore.getState().respond(true);
    await waitFor(() => expect(toastTexts()).toContain('已提交 1 个分镜生成任务，可在任务中心查看进度'));
    expect(app.argsOf('shot_generate')).toEqual([{ shotId: 's1' }]);

    // With the running shot done and failed, both idle shots are asked; the failed estimate shows as unknown.
    app.store.set([shots[0], { ...shots[1], last_task_status: 'failed' }, shots[2]]);
    await app.user.click(screen.getByRole('button', { name: '一键创建整集' }));
    await waitFor(() => expect(confirmStore.getState().open).toBe(true));
    expect(confirmStore.getState().options?.message).toContain('预计消耗 — 钻石');
    confirmStore.getState().respond(false);
    expect(app.argsOf('shot_generate')).toHaveLength(1);
  });

  it('says why the whole episode queued nothing: shots still generating, or every shot refused', async () => {
    const shots = [shot('s1', 1, { take_count: 1 }), shot('s2', 2, { last_task_status: 'polling' })];
    const app = openBoard(shots, {
      ai_estimate: { credits: 30, balance: 500, sufficient: true },
      shot_generate: fail('E_PARAM', 'prompt is empty'),
    });
    await waitFor(() => expect(card('s2')).toBeInTheDocument());
    await app.user.click(screen.getByRole('button', { name: '一键创建整集' }));
    await waitFor(() => expect(toastTexts()).toContain('没有生成视频的分镜仍在生成中，完成后会出现在各分镜里'));
    expect(toastTexts()).not.toContain('本集分镜都已生成，无需再创建');

    app.store.set([shots[0], { ...shots[1], last_task_status: 'failed' }]);
    await app.user.click(screen.getByRole('button', { name: '一键创建整集' }));
    await waitFor(() => expect(confirmStore.getState().open).toBe(true));
    confirmStore.getState().respond(true);
    await waitFor(() => expect(toastTexts()).toContain('没有分镜提交成功：分镜还没有画面描述，请先填写'));
    expect(app.argsOf('shot_generate')).toEqual([{ shotId: 's2' }]);
  });
});

describe('a shot holding a whole pasted scene', () => {
  // As long as the commands store, with its end marked so that a cut shows.
  const scene = `SCENE ${'列车在雪夜里穿过长桥，the conductor counts once more. '.repeat(1200)}`.slice(0, 49_996) + ' END';
  const openLong = () =>
    openBoard([shot('s1', 1, { action_prompt: scene, dialogue: scene })], {
      shot_compose_prompt: { ...COMPOSED, text: `电影感。${scene}`, segments: [COMPOSED.segments[0], { kind: 'action', text: scene }] },
    });

  it.each([
    ['action', '[data-shot-action]', 'action_prompt'],
    ['dialogue', '[data-shot-dialogue]', 'dialogue'],
  ])(
    'the %s field shows its start until focused, then the whole text, and stores all of it with the typing',
    async (_field, selector, key) => {
      const app = openLong();
      const field = await waitFor(() => editor().querySelector(selector) as HTMLTextAreaElement);
      expect(field.value).toBe(boundedText(scene, PASSAGE_CHARS));
      expect(field).toHaveAttribute('readonly');

      // Focused (as by Tab) with the caret after "SCENE": the whole text, the caret where it was.
      field.setSelectionRange(5, 5);
      act(() => field.focus());
      expect(field.value).toBe(scene);
      expect(field).not.toHaveAttribute('readonly');
      expect([field.selectionStart, field.selectionEnd]).toEqual([5, 5]);
      await app.user.type(field, '!', { initialSelectionStart: scene.length });
      await app.user.tab();
      await waitFor(() =>
        expect(app.argsOf('shot_update')).toEqual([{ id: 's1', patch: { [key]: `${scene}!` }, basedOn: { [key]: scene } }]),
      );
      expect(field.value).toBe(boundedText(`${scene}!`, PASSAGE_CHARS));
    },
  );

  it('previews the start of each long segment until the whole prompt is asked for', async () => {
    const app = openLong();
    const segment = () => editor().querySelector('[data-segment="action"]');
    await waitFor(() => expect(segment()).toHaveTextContent(boundedText(scene, PASSAGE_CHARS)));
    expect(editor().querySelector('[data-segment="style"]')).toHaveTextContent('电影感');

    await app.user.click(within(editor()).getByRole('button', { name: '显示完整提示词' }));
    expect(segment()).toHaveTextContent(scene);
    await app.user.click(within(editor()).getByRole('button', { name: '只看开头' }));
    expect(segment()).toHaveTextContent(boundedText(scene, PASSAGE_CHARS));
  });
});

describe('typed texts before reads, and kept texts', () => {
  const actionOf = () => editor().querySelector('[data-shot-action]') as HTMLTextAreaElement;

  /** The board with shot C01's action '列车' typed on to '列车驶过' while an agent stores '代理写的动作', unseen by the page. */
  async function typedWhileAgentWrites() {
    const app = openBoard([shot('s1', 1, { action_prompt: '列车' })]);
    await waitFor(() => expect(actionOf()).toBeInTheDocument());
    await app.user.click(actionOf());
    await app.user.type(actionOf(), '驶过');
    app.store.set([shot('s1', 1, { action_prompt: '代理写的动作' })]);
    return app;
  }

  /** The question about C01's action, once it shows: it names the shot, the field and what happened. */
  const actionQuestion = async () =>
    (await screen.findByText(/你输入期间，镜头 C01的「动作描述」已被另一个窗口或助手保存为另一段文字/)).closest(
      '[role=dialog]',
    ) as HTMLElement;

  it.each([
    {
      how: 'a click',
      press: (app: ReturnType<typeof openBoard>) => app.user.click(within(editor()).getByRole('button', { name: '生成本镜' })),
    },
    // The field keeps the focus: the press comes from a key, not from the pointer.
    {
      how: 'a press that leaves the field focused',
      press: async () => act(() => within(editor()).getByRole('button', { name: '生成本镜' }).click()),
    },
  ])('a generation pressed by $how right after typing waits until the typed words are stored', async ({ press }) => {
    let stored = false;
    let queuedAfterStore: boolean | undefined;
    const app = openBoard([shot('s1', 1, { action_prompt: '列车' })]);
    app.answer(
      'shot_update',
      ({ patch }: { patch: Partial<ShotDTO> }) =>
        new Promise((resolve) =>
          setTimeout(() => {
            stored = true;
            resolve(app.store.shot_update({ id: 's1', patch }));
          }, 150),
        ),
    );
    app.answer('shot_generate', ({ shotId }: { shotId: string }) => {
      queuedAfterStore = stored;
      return app.store.shot_generate({ shotId });
    });
    await waitFor(() => expect(actionOf()).toBeInTheDocument());
    await app.user.click(actionOf());
    await app.user.type(actionOf(), '驶过雪桥');
    await press(app);
    await waitFor(() => expect(app.argsOf('shot_generate')).toHaveLength(1));
    expect(queuedAfterStore).toBe(true);
    expect(app.argsOf('shot_update').at(-1)).toEqual({
      id: 's1',
      patch: { action_prompt: '列车驶过雪桥' },
      basedOn: { action_prompt: '列车' },
    });
  });

  it('a refused write of the typed words keeps the generation from starting and is told once', async () => {
    const app = openBoard([shot('s1', 1, { action_prompt: '列车' })], {
      shot_update: fail('E_PARAM', 'action_prompt is longer than 50000 characters'),
    });
    await waitFor(() => expect(actionOf()).toBeInTheDocument());
    await app.user.click(actionOf());
    await app.user.type(actionOf(), '驶过');
    await app.user.click(within(editor()).getByRole('button', { name: '生成本镜' }));
    await waitFor(() => expect(toastTexts()).toContain('动作描述最多 50000 个字'));
    await waitFor(() => expect(within(editor()).getByRole('button', { name: '生成本镜' })).toBeEnabled());
    expect(app.argsOf('shot_generate')).toEqual([]);
    expect(toastTexts().filter((text) => text === '动作描述最多 50000 个字')).toHaveLength(1);
  });

  it('a write cut off by a restart is no refusal: it is sent again once the server answers, and a generation then runs on the typing', async () => {
    const app = openBoard([shot('s1', 1, { action_prompt: '列车' })], { shot_update: sessionUnknown() });
    await waitFor(() => expect(actionOf()).toBeInTheDocument());
    await app.user.click(actionOf());
    await app.user.type(actionOf(), '驶过');
    await app.user.tab();
    await waitFor(() => expect(app.argsOf('shot_update')).toHaveLength(1));
    // The printed address is opened elsewhere: the page's calls are answered again.
    app.answer('shot_update', (args: Parameters<typeof app.store.shot_update>[0]) => app.store.shot_update(args));
    await act(() => app.client.invalidateQueries());
    await waitFor(() => expect(app.store.shot_list()[0].action_prompt).toBe('列车驶过'));
    expect(app.argsOf('shot_update')).toHaveLength(2);
    await app.user.click(within(editor()).getByRole('button', { name: '生成本镜' }));
    await waitFor(() => expect(app.argsOf('shot_generate')).toHaveLength(1));
  });

  it('a write the connection loses again and again while other calls are answered is not sent on every answer', async () => {
    const app = openBoard([shot('s1', 1, { action_prompt: '列车' })], { shot_update: cutOff() });
    await waitFor(() => expect(actionOf()).toBeInTheDocument());
    await app.user.click(actionOf());
    await app.user.type(actionOf(), '驶过');
    await app.user.tab();
    // Cut off alone while the server answers, it is sent again at once: no need to wait for another call.
    await waitFor(() => expect(app.argsOf('shot_update').length).toBeGreaterThanOrEqual(2));
    // Twenty reads answered within about two seconds: each clears the connection notice.
    for (let read = 0; read < 20; read += 1) {
      await act(() => app.client.invalidateQueries({ queryKey: queryKeys.shots('e2') }));
      await act(() => new Promise((done) => setTimeout(done, 100)));
    }
    // Sent again at the first answer and a second later, not at each of the twenty.
    expect(app.argsOf('shot_update').length).toBeGreaterThanOrEqual(2);
    expect(app.argsOf('shot_update').length).toBeLessThanOrEqual(5);
    app.answer('shot_update', (args: Parameters<typeof app.store.shot_update>[0]) => app.store.shot_update(args));
    await act(() => app.client.invalidateQueries());
    await waitFor(() => expect(app.store.shot_list()[0].action_prompt).toBe('列车驶过'));
  });

  // A text this page could not store, kept with the stored text it was typed over.
  const keep = (text: string, base: string) =>
    localStorage.setItem('vm.kept.shot.s1.action_prompt', JSON.stringify({ text, base, tab: 'gone', released: true }));

  it.each([
    {
      case: 'over the text still stored comes back unasked',
      base: '列车',
      choose: null,
      shown: '列车驶过雪桥',
      sent: { action_prompt: '列车驶过雪桥' },
    },
    {
      case: 'over a text stored since is shown beside it; keeping mine stores it at once',
      base: '旧的',
      choose: '保留我的',
      shown: '列车驶过雪桥',
      sent: { action_prompt: '列车驶过雪桥' },
      atOnce: true,
    },
    {
      case: 'over a text stored since is shown beside it; keeping the stored one sends nothing',
      base: '旧的',
      choose: '保留已存的',
      shown: '列车',
      sent: undefined,
    },
  ])('a kept text typed $case', async ({ base, choose, shown, sent, atOnce }) => {
    keep('列车驶过雪桥', base);
    const app = openBoard([shot('s1', 1, { action_prompt: '列车' })]);
    await waitFor(() => expect(actionOf()).toBeInTheDocument());
    if (choose) {
      const question = (await screen.findByText(/镜头 C01上次未能保存的「动作描述」回来了/)).closest('[role=dialog]') as HTMLElement;
      // Both texts are there to compare before anything is chosen.
      expect(question.querySelector<HTMLTextAreaElement>('[data-text-choice=mine]')!.value).toBe('列车驶过雪桥');
      expect(question.querySelector<HTMLTextAreaElement>('[data-text-choice=stored]')!.value).toBe('列车');
      expect(app.argsOf('shot_update')).toEqual([]);
      await app.user.click(within(question).getByRole('button', { name: choose }));
    }
    await waitFor(() => expect(actionOf().value).toBe(shown));
    // The choice is stored without the field being visited; a pass through it then sends nothing more.
    if (atOnce)
      await waitFor(() => expect(app.argsOf('shot_update')).toEqual([{ id: 's1', patch: sent, basedOn: { action_prompt: '列车' } }]));
    await app.user.click(actionOf());
    await app.user.tab();
    if (sent)
      await waitFor(() => expect(app.argsOf('shot_update')).toEqual([{ id: 's1', patch: sent, basedOn: { action_prompt: '列车' } }]));
    else {
      await waitFor(() => expect(localStorage.getItem('vm.kept.shot.s1.action_prompt')).toBeNull());
      expect(app.argsOf('shot_update')).toEqual([]);
    }
  });

  it('the page going writes the typing only over the text it began from, and keeps it for the next open', async () => {
    const app = await typedWhileAgentWrites();
    // The store refuses the typing; the page, going, can no longer ask.
    app.answer('shot_update', fail('E_TEXT_CHANGED', 'action_prompt'));
    act(() => void window.dispatchEvent(new Event('pagehide')));
    await waitFor(() =>
      expect(app.argsOf('shot_update')).toEqual([{ id: 's1', patch: { action_prompt: '列车驶过' }, basedOn: { action_prompt: '列车' } }]),
    );
    // Refused, the typing stays kept with its base, to be shown beside the agent's text.
    await waitFor(() => expect(toastTexts()).toContain('这段文字已在别处更改，你的文字未覆盖它，下次打开时可对照选择。'));
    const kept = Object.keys(localStorage).filter((key) => key.startsWith('vm.kept.shot.s1.action_prompt'));
    expect(kept.map((key) => JSON.parse(localStorage.getItem(key)!))).toMatchObject([{ text: '列车驶过', base: '列车' }]);
  });

  it('a save over a text another writer stored meanwhile asks; keeping the stored one puts it in the field', async () => {
    const app = await typedWhileAgentWrites();
    await app.user.tab();
    const question = await actionQuestion();
    await app.user.click(within(question).getByRole('button', { name: '两者都看' }));
    expect(question.querySelector<HTMLTextAreaElement>('[data-text-choice=mine]')!.value).toBe('列车驶过');
    expect(question.querySelector<HTMLTextAreaElement>('[data-text-choice=stored]')!.value).toBe('代理写的动作');
    await app.user.click(within(question).getByRole('button', { name: '保留已存的' }));
    await waitFor(() => expect(actionOf().value).toBe('代理写的动作'));
    // Only the refused write went out: nothing was written over the agent's text.
    expect(app.argsOf('shot_update')).toEqual([{ id: 's1', patch: { action_prompt: '列车驶过' }, basedOn: { action_prompt: '列车' } }]);
    expect(app.store.shot_list()[0].action_prompt).toBe('代理写的动作');
  });

  it('closing the question stores nothing, keeps the typing, and a generation pressed meanwhile does not run: asked once, told once', async () => {
    const app = await typedWhileAgentWrites();
    // The press leaves the field (one store) and reads the shot (a second store, which joins the first).
    await app.user.click(within(editor()).getByRole('button', { name: '生成本镜' }));
    const question = await actionQuestion();
    await app.user.click(within(question).getByRole('button', { name: '关闭' }));
    const told = '镜头 C01的「动作描述」尚未选定保留哪段文字：它没有保存，用到它的操作也没有运行。你的文字仍在输入框中。';
    await waitFor(() => expect(toastTexts()).toContain(told));
    await new Promise((r) => setTimeout(r, 300));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(toastTexts()).toEqual([told]);
    expect(app.argsOf('shot_generate')).toEqual([]);
    expect(app.store.shot_list()[0].action_prompt).toBe('代理写的动作');
    expect(actionOf().value).toBe('列车驶过');
    // The next press asks again, and the answer lets the generation run on the typing.
    await app.user.click(within(editor()).getByRole('button', { name: '生成本镜' }));
    const again = await actionQuestion();
    await app.user.click(within(again).getByRole('button', { name: '保留我的' }));
    await waitFor(() => expect(app.argsOf('shot_generate')).toHaveLength(1));
    expect(app.store.shot_list()[0].action_prompt).toBe('列车驶过');
  });

  it('a refusal is not the answer to a later write: with the store back at the typing’s base, a generation stores the typing first', async () => {
    const app = await typedWhileAgentWrites();
    await app.user.tab();
    const question = await actionQuestion();
    await app.user.click(within(question).getByRole('button', { name: '关闭' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    // The other writer puts the text back: the typing's base is stored again.
    app.store.set([shot('s1', 1, { action_prompt: '列车' })]);
    await app.user.click(within(editor()).getByRole('button', { name: '生成本镜' }));
    await waitFor(() => expect(app.argsOf('shot_generate')).toHaveLength(1));
    // The same write went again and the store took it: the generation read the director's text.
    expect(app.argsOf('shot_update')).toHaveLength(2);
    expect(app.store.shot_list()[0].action_prompt).toBe('列车驶过');
  });
});
