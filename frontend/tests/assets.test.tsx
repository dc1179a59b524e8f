import { act, screen, waitFor, within } from '@testing-library/react';
import { beforeAll, describe, expect, it } from 'vitest';
import type { Asset, RefImage } from '../src/bridge/api/asset';
import { makeAsset, projectAnswers, refList, toastTexts } from './support/assetFixtures';
import { giveElementsWindowSize } from './support/layoutSize';
import { refuseMovedTexts } from './support/movedTexts';
import { renderApp, type RenderAppOptions } from './support/renderApp';
import { preloadPages } from './support/preloadPages';
import { settled } from './support/settled';

beforeAll(() => preloadPages('/p/p1/assets'));

const voices = {
  cloned: [{ id: 'c1', name: '我的声音', status: 'active' }],
  presets: [
    { id: 'm1', name: '青年男声', gender: 'male', tag: '温和' },
    { id: 'f1', name: '少女音', gender: 'female', tag: '' },
  ],
};

const lin = makeAsset({
  id: 'a1',
  name: '林夏',
  name_en: 'Lin',
  head_version: 3,
  ref_count: 2,
  extra: JSON.stringify({ age: '29岁', gender: '男', voice_id: 'm1', voice_name: '青年男声', mood: 'calm' }),
  persona_prompt: '沉默寡言',
  ref_images: refList('https://cdn.test/a.png', 'https://cdn.test/b.png'),
});

giveElementsWindowSize();

/** The assets page with Lin as the only asset and the voice library, over the answers given. */
const renderAssets = (answers: RenderAppOptions['answers'] = {}) =>
  renderApp({ route: '/p/p1/assets', answers: { ...projectAnswers, asset_list: [lin], asset_get: lin, voice_list: voices, ...answers } });

/** Opens Lin's editor on the assets page; the editor is the dialog. */
async function openLin(answers: RenderAppOptions['answers']) {
  const app = renderAssets(answers);
  await app.user.click(await screen.findByRole('button', { name: /林夏/ }));
  return { app, editor: await screen.findByRole('dialog') };
}

describe('assets page', () => {
  it('lists one kind as cards and switches kinds; the voice tab shows the voice library instead', async () => {
    const app = renderAssets({ asset_list: ({ kind }: { kind?: string }) => (kind === 'character' ? [lin] : []) });
    const card = await screen.findByRole('button', { name: /林夏/ });
    expect(within(card).getByText('29岁')).toBeInTheDocument();
    expect(within(card).getByText('v3')).toBeInTheDocument();
    expect(within(card).getByText('Lin')).toBeInTheDocument();
    expect(within(card).getByText('被引用 ×2')).toBeInTheDocument();
    await waitFor(() => expect(within(card).getByRole('img')).toHaveAttribute('src', 'https://cdn.test/a.png'));

    await app.user.click(screen.getByRole('tab', { name: '道具' }));
    expect(await screen.findByText('还没有素材，点击右上角创建')).toBeInTheDocument();
    expect(app.argsOf('asset_list').map((args) => args.kind)).toEqual(['character', 'prop']);

    await app.user.click(screen.getByRole('tab', { name: '音色' }));
    expect(await screen.findByText('声音复刻')).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: '+ 新建素材' })).toBeNull();
  });

  it('opens another project on the first tab', async () => {
    const app = renderAssets();
    await app.user.click(await screen.findByRole('tab', { name: '道具' }));
    act(() => {
      window.location.hash = '#/p/p2/assets';
    });
    await waitFor(() => expect(screen.getByRole('tab', { name: '角色' })).toHaveAttribute('aria-selected', 'true'));
    await waitFor(() => expect(app.argsOf('asset_list').at(-1)).toEqual({ projectId: 'p2', kind: 'character' }));
  });

  it('saves names, texts and character details as one patch and names the new version', async () => {
    const { app, editor } = await openLin({ asset_update: ({ patch }: { patch: object }) => ({ ...lin, ...patch, head_version: 4 }) });
    await within(editor).findByText('青年男声');
    await app.user.clear(within(editor).getByRole('textbox', { name: '英文名' }));
    const persona = within(editor).getByRole('textbox', { name: /性格描述块/ });
    await app.user.clear(persona);
    await app.user.type(persona, '话少');
    // A male preset does not suit a woman: switching the gender clears it.
    await app.user.click(within(editor).getByRole('button', { name: '女' }));
    await app.user.click(within(editor).getByRole('button', { name: '保存' }));

    await waitFor(() => expect(toastTexts()).toEqual(['已保存，产生新版本 v4']));
    expect(app.argsOf('asset_update')).toEqual([
      {
        id: 'a1',
        patch: {
          name_en: '',
          persona_prompt: '话少',
          // Only the details changed go: the store keeps the untouched age and mood as it holds them.
          extra: { gender: '女', voice_id: null, voice_name: null },
        },
        basedOn: { name_en: 'Lin', persona_prompt: '沉默寡言', extra: { gender: '男', voice_id: 'm1' } },
      },
    ]);
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('refuses to delete an asset that shots use, without asking first', async () => {
    const { app, editor } = await openLin({ asset_delete_check: { ref_count: 3, deletable: false } });
    await app.user.click(within(editor).getByText('删除', { selector: 'button' }));
    await waitFor(() => expect(toastTexts()).toEqual(['该素材被 3 个分镜引用，无法删除']));
    expect(app.argsOf('asset_delete')).toEqual([]);
    expect(screen.getAllByRole('dialog')).toHaveLength(1);
  });

  it('deletes an unused asset once the user confirms', async () => {
    const { app, editor } = await openLin({ asset_delete_check: { ref_count: 0, deletable: true }, asset_delete: null });
    await app.user.click(within(editor).getByText('删除', { selector: 'button' }));
    const confirm = await screen.findByText('确定删除素材「林夏」？');
    await app.user.click(within(confirm.closest('[role=dialog]') as HTMLElement).getByRole('button', { name: '确认' }));
    await waitFor(() => expect(app.argsOf('asset_delete')).toEqual([{ id: 'a1' }]));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
  });
});

describe('asset editor decisions', () => {
  const take = (id: string) => ({
    id,
    shot_id: null,
    task_id: 't',
    file_path: `https://cdn.test/${id}.png`,
    thumb_path: null,
    duration_s: null,
    sha256: null,
    created_at: 1,
  });
  const woman = { ...lin, extra: JSON.stringify({ age: 30, gender: '女', mood: 'calm' }) };

  /** The service's answers for an image set: a base image, then a headshot and a full view. */
  const setAnswers = () => {
    let task = 0;
    const results: Record<string, object> = {
      t1: { status: 'succeeded', error_code: null, takes: [take('base')] },
      t2: { status: 'succeeded', error_code: null, takes: [take('head')] },
      t3: { status: 'succeeded', error_code: null, takes: [take('full')] },
    };
    return {
      ai_estimate: { credits: 8, sufficient: true, balance: 100 },
      asset_gen_images: () => `t${++task}`,
      gen_task_result: ({ taskId }: { taskId: string }) => results[taskId],
    };
  };

  /** Makes an image set inside the editor and presses 确认加入素材; resolves with the set's dialog. */
  async function confirmSet(app: ReturnType<typeof renderAssets>, editor: HTMLElement) {
    await app.user.click(within(editor).getByRole('button', { name: 'AI 生成素材' }));
    return makeSet(app);
  }

  /** In the set's dialog just opened: a base image, the set made from it, and 确认加入素材 pressed. */
  async function makeSet(app: ReturnType<typeof renderAssets>) {
    const gen = screen.getAllByRole('dialog').at(-1)!;
    await app.user.click(within(gen).getByRole('button', { name: '开始生成' }));
    await waitFor(() => expect(gen.querySelectorAll('[data-candidate] img')).toHaveLength(1));
    await app.user.click(gen.querySelector('[data-candidate] button') as HTMLElement);
    await app.user.click(within(gen).getByRole('button', { name: '下一步' }));
    await waitFor(() => expect(gen.querySelectorAll('[data-set-tile] img')).toHaveLength(2));
    await app.user.click(within(gen).getByRole('button', { name: '确认加入素材' }));
    return gen;
  }

  it('takes the avatar and images of a set made inside it, and a save afterwards keeps the avatar', async () => {
    const afterSet = {
      ...woman,
      head_version: 6,
      extra: JSON.stringify({ age: 30, gender: '女', mood: 'calm', avatar: 'https://cdn.test/head.png' }),
      ref_images: refList('https://cdn.test/a.png', 'https://cdn.test/b.png', 'https://cdn.test/full.png'),
      versions: [],
    };
    const { app, editor } = await openLin({
      asset_list: [woman],
      ...setAnswers(),
      asset_add_ref_from_take: afterSet,
      asset_get: afterSet,
      asset_update: ({ patch }: { patch: object }) => ({ ...afterSet, ...patch, head_version: 7 }),
      asset_set_primary_ref: afterSet,
    });
    expect(within(editor).getByText('未设置头像')).toBeInTheDocument();
    await confirmSet(app, editor);
    await waitFor(() => expect(screen.getAllByRole('dialog')).toHaveLength(1));

    // The avatar shows, and the image of the set can be picked as avatar too.
    await waitFor(() => expect(within(editor).queryByText('未设置头像')).toBeNull());
    const avatarRow = editor.querySelector('[data-avatar-block]') as HTMLElement;
    expect(within(avatarRow).getAllByRole('button', { pressed: false })).toHaveLength(3);
    expect([...avatarRow.querySelectorAll('button img')].map((img) => img.getAttribute('src'))).toContain('https://cdn.test/full.png');

    // The set's avatar goes alone, over the avatar the director saw (none).
    expect(app.argsOf('asset_update')).toEqual([
      { id: 'a1', patch: { extra: { avatar: 'https://cdn.test/head.png' } }, basedOn: { extra: { avatar: null } } },
    ]);
    const writes = app.argsOf('asset_update').length;
    await app.user.click(within(editor).getByRole('button', { name: '保存' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    // Nothing was changed by hand: nothing is written, the stored avatar left as the set stored it.
    expect(app.argsOf('asset_update')).toHaveLength(writes);
  });

  // Another writer stores an avatar while the set is made: its headshot asks like any typed
  // field, from the avatar read at the refusal, and stores what the director chose.
  it.each([
    ['保留我的', 'https://cdn.test/head.png'],
    ['保留已存的', 'https://cdn.test/other.png'],
  ])('asks about an avatar stored elsewhere while the set was made: %s stores %s', async (answer, kept) => {
    let stored = { ...woman, versions: [] };
    const { app, editor } = await openLin({
      asset_list: [woman],
      ...setAnswers(),
      asset_add_ref_from_take: () => stored,
      asset_set_primary_ref: () => stored,
      asset_get: () => stored,
      asset_update: ({ patch, basedOn }: { patch: { extra: object }; basedOn?: object }) => {
        refuseMovedTexts(stored, patch, basedOn);
        return (stored = { ...stored, extra: JSON.stringify({ ...JSON.parse(stored.extra), ...patch.extra }) });
      },
    });
    stored = { ...stored, extra: JSON.stringify({ ...JSON.parse(stored.extra), avatar: 'https://cdn.test/other.png' }) };
    const gen = await confirmSet(app, editor);
    const question = (await screen.findByText(/你输入期间，角色「林夏」的「角色头像」已被另一个窗口或助手保存为另一段文字/)).closest(
      '[role=dialog]',
    ) as HTMLElement;
    await app.user.click(within(question).getByRole('button', { name: answer }));
    await waitFor(() => expect(toastTexts()).toContain('素材图已生成并加入'));
    expect(JSON.parse(stored.extra)).toEqual({ age: 30, gender: '女', mood: 'calm', avatar: kept });
    expect(gen).not.toBeInTheDocument();
  });

  /** A store as the native side keeps one asset: each write a new version, read back by every command. */
  function storedAsset() {
    let stored: Asset | undefined;
    const refs = () => JSON.parse(stored!.ref_images) as RefImage[];
    const write = (change: Partial<Asset>) =>
      (stored = { ...stored!, ...change, head_version: stored!.head_version + 1, updated_at: stored!.updated_at + 1 });
    return {
      asset_list: () => (stored ? [stored] : []),
      asset_get: () => ({ ...stored!, versions: [] }),
      asset_create: () => (stored = makeAsset({ id: 'a9', name: '阿岚', extra: JSON.stringify({ gender: '女' }) })),
      asset_add_ref_from_take: ({ takeId }: { takeId: string }) =>
        write({ ref_images: JSON.stringify([...refs(), { path: take(takeId).file_path, sha256: '', view: null, primary: false }]) }),
      asset_set_primary_ref: ({ path }: { path: string }) =>
        write({ ref_images: JSON.stringify(refs().map((entry) => ({ ...entry, primary: entry.path === path }))) }),
      asset_update: ({ patch }: { patch: { extra: object } }) =>
        write({ extra: JSON.stringify({ ...JSON.parse(stored!.extra!), ...patch.extra }) }),
    };
  }

  it("shows a set made from the wizard's last step on its card and in its editor without a reload", async () => {
    const app = renderAssets({ ...setAnswers(), ...storedAsset() });
    await app.user.click(await screen.findByRole('button', { name: '+ 新建素材' }));
    const wizard = await screen.findByRole('dialog');
    await app.user.type(within(wizard).getByPlaceholderText('角色名称'), '阿岚');
    for (let i = 0; i < 3; i++) await app.user.click(await settled(within(wizard).getByRole('button', { name: '下一步' })));
    await app.user.click(await settled(within(wizard).getByRole('button', { name: '创建' })));
    await app.user.click(await within(wizard).findByRole('button', { name: 'AI 生成成套图' }));
    // The card as created, read before the set: no image, the first version.
    const card = await waitFor(() => document.querySelector('[data-asset-card="a9"]') as HTMLElement);
    expect(card).toHaveTextContent('v1');
    await makeSet(app);
    await waitFor(() => expect(toastTexts()).toContain('素材图已生成并加入'));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());

    // The full view, the avatar and the primary mark each made a version; the card shows the avatar.
    await waitFor(() => expect(card).toHaveTextContent('v4'));
    expect(card.querySelector('img')).toHaveAttribute('src', 'https://cdn.test/head.png');
    await app.user.click(card);
    const editor = await screen.findByRole('dialog');
    expect(editor.querySelector('[data-ref-count]')).toHaveTextContent('1/9');
    expect(within(editor).queryByText('点击上传主图')).toBeNull();
    expect(within(editor).queryByText('未设置头像')).toBeNull();
    expect(editor.querySelector('[data-avatar-block] img')).toHaveAttribute('src', 'https://cdn.test/head.png');
  });

  it("an open editor shows the images stored for its asset once the asset's image task ends", async () => {
    let listed = woman;
    const app = renderAssets({ asset_list: () => [listed] });
    await app.user.click(await screen.findByRole('button', { name: /林夏/ }));
    const editor = await screen.findByRole('dialog');
    expect(editor.querySelector('[data-ref-count]')).toHaveTextContent('2/9');
    listed = { ...woman, updated_at: 2, ref_images: refList('https://cdn.test/a.png', 'https://cdn.test/b.png', 'https://cdn.test/c.png') };
    await app.emit('task_updated', { id: 't1', status: 'succeeded', target_type: 'asset', target_id: 'a1' });
    await waitFor(() => expect(editor.querySelector('[data-ref-count]')).toHaveTextContent('3/9'));
  });

  it.each(['250', '29.5', '-5'])('refuses to save the age %s with a message and keeps the stored age', async (typed) => {
    const { app, editor } = await openLin({ asset_list: [woman], asset_get: woman, asset_update: woman });
    const age = within(editor).getByRole('spinbutton');
    await app.user.clear(age);
    await app.user.type(age, typed);
    expect(within(editor).getByRole('alert')).toHaveTextContent('年龄需为 0–200 的整数');
    expect(within(editor).getByRole('button', { name: '保存' })).toBeDisabled();
    await app.user.clear(age);
    await app.user.type(age, '31');
    expect(within(editor).queryByRole('alert')).toBeNull();
    await app.user.click(within(editor).getByRole('button', { name: '保存' }));
    await waitFor(() => expect(app.argsOf('asset_update')).toHaveLength(1));
    expect(app.argsOf('asset_update')[0]).toEqual({ id: 'a1', patch: { extra: { age: 31 } }, basedOn: { extra: { age: 30 } } });
  });

  it('shows and checks a stored voice that does not suit the gender, and keeps it on save', async () => {
    const withMaleVoice = { ...lin, extra: JSON.stringify({ gender: '女', voice_id: 'm1', voice_name: '青年男声' }) };
    const { app, editor } = await openLin({ asset_list: [withMaleVoice], asset_get: withMaleVoice, asset_update: withMaleVoice });
    const row = await waitFor(() => editor.querySelector('[data-voice-row="m1"]') as HTMLElement);
    expect(within(row).getByRole('button', { name: /青年男声/ })).toHaveAttribute('aria-pressed', 'true');
    expect(within(row).getByText('男声 · 温和')).toBeInTheDocument();
    await app.user.click(within(editor).getByRole('button', { name: '保存' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    // Untouched, the voice is not written at all: it stays as stored.
    expect(app.argsOf('asset_update')).toEqual([]);
    expect(toastTexts()).toEqual([]);
  });

  it('a save over a description stored elsewhere since the typing began asks; closing the question stores nothing and keeps the editor open', async () => {
    let stored = lin;
    const { app, editor } = await openLin({
      asset_get: () => stored,
      asset_update: ({ patch, basedOn }: { patch: object; basedOn?: object }) => {
        refuseMovedTexts(stored, patch, basedOn);
        return (stored = { ...stored, ...patch, head_version: stored.head_version + 1 });
      },
    });
    const desc = editor.querySelector('textarea[name=desc]') as HTMLTextAreaElement;
    await app.user.type(desc, '，戴眼镜');
    const name = within(editor).getByRole('textbox', { name: '名称' });
    await app.user.type(name, '儿');
    const mine = desc.value;
    stored = { ...stored, desc_prompt: '代理写的外观' };
    await app.user.click(within(editor).getByRole('button', { name: '保存' }));
    const question = (await screen.findByText(/你输入期间，角色「林夏」的「描述」已被另一个窗口或助手保存为另一段文字/)).closest(
      '[role=dialog]',
    ) as HTMLElement;
    await app.user.click(within(question).getByRole('button', { name: '关闭' }));
    await waitFor(() =>
      expect(toastTexts()).toEqual([
        '角色「林夏」的「描述」尚未选定保留哪段文字：它没有保存，用到它的操作也没有运行。你的文字仍在输入框中。',
      ]),
    );
    // Nothing of the save is stored, the other changed field neither: one version for what the director decides.
    expect(stored).toMatchObject({ desc_prompt: '代理写的外观', name: '林夏', head_version: 3 });
    expect(screen.getByRole('dialog')).toBe(editor);
    expect(desc).toHaveValue(mine);
    expect(name).toHaveValue('林夏儿');
    // Saved again, it asks again; keeping mine stores both fields in one version.
    await app.user.click(within(editor).getByRole('button', { name: '保存' }));
    const again = (await screen.findByText(/你输入期间，角色「林夏」的「描述」/)).closest('[role=dialog]') as HTMLElement;
    await app.user.click(within(again).getByRole('button', { name: '保留我的' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(stored).toMatchObject({ desc_prompt: mine, name: '林夏儿', head_version: 4 });
    expect(toastTexts()).toContain('已保存，产生新版本 v4');
  });
});

describe('asset editor ways out', () => {
  it('keeps typing made while a save was on its way open and unsaved; 取消 then gives it up without a question', async () => {
    let answer: (value: object) => void = () => undefined;
    const { app, editor } = await openLin({
      asset_update: ({ patch }: { patch: object }) =>
        new Promise((resolve) => (answer = () => resolve({ ...lin, ...patch, head_version: 4 }))),
    });
    const desc = editor.querySelector('textarea[name=desc]') as HTMLTextAreaElement;
    await app.user.type(desc, '，戴眼镜');
    await app.user.click(within(editor).getByRole('button', { name: '保存' }));
    await waitFor(() => expect(app.argsOf('asset_update')).toHaveLength(1));
    await app.user.type(desc, '，穿风衣');
    act(() => answer({}));

    await waitFor(() => expect(toastTexts()).toEqual(['已保存，产生新版本 v4']));
    expect(app.argsOf('asset_update')[0].patch).toEqual({ desc_prompt: `${lin.desc_prompt}，戴眼镜` });
    expect(screen.getByRole('dialog')).toBe(editor);
    expect(desc).toHaveValue(`${lin.desc_prompt}，戴眼镜，穿风衣`);

    await app.user.click(within(editor).getByRole('button', { name: '取消' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(app.argsOf('asset_update')).toHaveLength(1);
  });

  // The window's close asks about the typing with the same words; what it says is what happens.
  it('the window closed over a typed description, the director leaving, keeps nothing of it for the next start', async () => {
    const { app, editor } = await openLin({});
    await app.user.type(editor.querySelector('textarea[name=desc]') as HTMLTextAreaElement, '，戴眼镜');
    const keptNow = () => Object.keys(localStorage).filter((key) => key.startsWith('vm.kept.asset.a1.'));
    await waitFor(() => expect(keptNow()).toHaveLength(1));
    const close = window.__VELMORA_CLOSE__!;
    expect(await close.prepare(0)).toBe(true);
    const closing = close.confirm();
    const ask = (await screen.findByText('这个素材有未保存的修改，离开后将丢失。确定离开？')).closest('[role=dialog]') as HTMLElement;
    await app.user.click(within(ask).getByRole('button', { name: '确认' }));
    expect(await closing).toBe(true);
    expect(keptNow()).toEqual([]);
  });

  it('asks before the voice link closes a typed description, and stays when the director stays', async () => {
    const { app, editor } = await openLin({});
    await app.user.type(editor.querySelector('textarea[name=desc]') as HTMLTextAreaElement, '，戴眼镜');
    await app.user.click(within(editor).getByRole('button', { name: '去克隆/创建音色' }));
    const ask = (await screen.findByText('这个素材有未保存的修改，离开后将丢失。确定离开？')).closest('[role=dialog]') as HTMLElement;
    await app.user.click(within(ask).getByRole('button', { name: '取消' }));
    await waitFor(() => expect(screen.getAllByRole('dialog')).toEqual([editor]));
    expect(editor.querySelector('textarea[name=desc]')).toHaveValue(`${lin.desc_prompt}，戴眼镜`);
  });
});
