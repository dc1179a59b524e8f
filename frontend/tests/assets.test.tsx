import { act, screen, waitFor, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { makeAsset, projectAnswers, refList, toastTexts } from './support/assetFixtures';
import { giveElementsWindowSize } from './support/layoutSize';
import { renderApp, type RenderAppOptions } from './support/renderApp';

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
  renderApp({ route: '/p/p1/assets', answers: { ...projectAnswers, asset_list: [lin], voice_list: voices, ...answers } });

/** Opens Lin's editor on the assets page; the editor is the dialog. */
async function openLin(answers: RenderAppOptions['answers']) {
  const app = renderAssets(answers);
  await app.user.click(await screen.findByRole('button', { name: /林夏/ }));
  return { app, editor: await screen.findByRole('dialog') };
}

describe('assets page', () => {
  it('lists one kind as cards and switches kinds; the voice tab shows the voice library instead', async () => {
    const app = renderAssets({ asset_list: ({ kind }: { kind?: string }) => (kind === 'character' ? [lin] : []) });
    const card = await screen.findByRole('button', { name: /林夏/ }, { timeout: 15_000 });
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
    await app.user.click(await screen.findByRole('tab', { name: '道具' }, { timeout: 15_000 }));
    act(() => {
      window.location.hash = '#/p/p2/assets';
    });
    await waitFor(() => expect(screen.getByRole('tab', { name: '角色' })).toHaveAttribute('aria-selected', 'true'), { timeout: 15_000 });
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
          name: '林夏',
          name_en: '',
          desc_prompt: '短发，黑色风衣',
          persona_prompt: '话少',
          extra: { age: 29, gender: '女', mood: 'calm' },
        },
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
