import { fireEvent, screen, waitFor, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { GenerationDialog } from '../src/screens/shared/assets/generation/GenerationDialog';
import { makeAsset, toastTexts } from './support/assetFixtures';
import { fail, renderApp } from './support/renderApp';
import { settled } from './support/settled';

const take = (id: string) => ({
  id,
  shot_id: null,
  task_id: 't',
  file_path: `p1/assets/a1/gen/${id}.png`,
  thumb_path: null,
  duration_s: null,
  sha256: null,
  created_at: 1,
});

describe('asset image generation', () => {
  it('generates base images, sends the set made from the pick, and adds it with the headshot as avatar of the asset as it stands now', async () => {
    const asset = makeAsset({ extra: JSON.stringify({ gender: '女' }) });
    const onDone = vi.fn();
    let task = 0;
    const results: Record<string, object> = {
      t1: { status: 'polling', error_code: null, takes: [take('b1'), take('b2'), take('b3'), take('b4')] },
      t2: { status: 'succeeded', error_code: null, takes: [take('head')] },
      t3: { status: 'succeeded', error_code: null, takes: [take('full')] },
    };
    const app = renderApp({
      element: <GenerationDialog asset={asset} onClose={() => undefined} onDone={onDone} />,
      answers: {
        storage_root: '/media',
        ai_estimate: { credits: 8, sufficient: true, balance: 100 },
        asset_gen_images: () => `t${++task}`,
        gen_task_result: ({ taskId }: { taskId: string }) => results[taskId],
        asset_add_ref_from_take: asset,
        asset_update: asset,
        asset_set_primary_ref: asset,
      },
    });
    const dialog = await screen.findByRole('dialog');
    await app.user.click(within(dialog).getByRole('button', { name: '高清 2K' }));
    await app.user.click(within(dialog).getByRole('button', { name: '4' }));
    await app.user.click(within(dialog).getByRole('button', { name: '开始生成' }));
    expect(app.argsOf('asset_gen_images')[0]).toEqual({
      assetId: 'a1',
      prompt: '高清半身定妆照，短发，黑色风衣，影棚柔光，纯色背景，正面站姿，清晰五官，写实',
      n: 4,
      quality: 'hd',
    });
    // Four images of four asked for count as done although the task still polls.
    const candidates = await within(dialog).findAllByRole('button', { name: '' });
    expect(dialog.querySelectorAll('[data-candidate]')).toHaveLength(4);
    await app.user.click(candidates[1]);
    await app.user.click(within(dialog).getByRole('button', { name: '下一步' }));
    await waitFor(() => expect(app.argsOf('asset_gen_images')).toHaveLength(3));
    const set = app.argsOf('asset_gen_images').slice(1);
    expect(set.map((args) => [args.refUrls, args.n, args.quality])).toEqual([
      [['p1/assets/a1/gen/b2.png'], 1, 'hd'],
      [['p1/assets/a1/gen/b2.png'], 1, 'hd'],
    ]);
    expect(String(set[0].prompt)).toMatch(/^大头照/);
    expect(String(set[1].prompt)).toMatch(/^全身三视图/);

    await waitFor(() => expect(dialog.querySelectorAll('[data-set-tile] img')).toHaveLength(2));
    await app.user.click(within(dialog).getByRole('button', { name: '确认加入素材' }));
    await waitFor(() => expect(onDone).toHaveBeenCalled());
    expect(app.argsOf('asset_add_ref_from_take')).toEqual([{ assetId: 'a1', takeId: 'full' }]);
    expect(app.argsOf('asset_update')).toEqual([
      // The avatar alone, over the one shown (none): the store merges it into the extra as it is then.
      { id: 'a1', patch: { extra: { avatar: 'p1/assets/a1/gen/head.png' } }, basedOn: { extra: { avatar: null } } },
    ]);
    expect(app.argsOf('asset_set_primary_ref')).toEqual([{ assetId: 'a1', path: 'p1/assets/a1/gen/full.png' }]);
    expect(toastTexts()).toContain('素材图已生成并加入');
  });

  it('shows a failed task with a way to generate again, and a refused request with its reason', async () => {
    let first = true;
    const app = renderApp({
      element: <GenerationDialog asset={makeAsset({ kind: 'scene' })} onClose={() => undefined} onDone={() => undefined} />,
      answers: {
        storage_root: '/media',
        asset_gen_images: () => {
          if (first) return ((first = false), 't1');
          throw fail('E_INSUFFICIENT_CREDITS');
        },
        gen_task_result: { status: 'failed', error_code: 'E_PROVIDER', takes: [] },
      },
    });
    const dialog = await screen.findByRole('dialog');
    await app.user.click(within(dialog).getByRole('button', { name: '开始生成' }));
    expect(await within(dialog).findByText('生成失败')).toBeInTheDocument();
    expect(app.argsOf('asset_gen_images')[0].prompt).toBe('短发，黑色风衣，主视角全景，高清，光影层次丰富');
    await app.user.click(await settled(within(dialog).getAllByRole('button', { name: '重新生成' })[0]));
    await waitFor(() => expect(toastTexts()).toEqual(['钻石不足']));
    expect(within(dialog).getByRole('button', { name: '下一步' })).toBeDisabled();
  });
});

describe('paid generation buttons', () => {
  it('send one request per double click, and a running base task cannot be replaced', async () => {
    let task = 0;
    let baseDone = false;
    const app = renderApp({
      element: <GenerationDialog asset={makeAsset({ kind: 'scene' })} onClose={() => undefined} onDone={() => undefined} />,
      answers: {
        storage_root: '/media',
        asset_gen_images: () => `t${++task}`,
        gen_task_result: ({ taskId }: { taskId: string }) =>
          taskId === 't1' && !baseDone
            ? { status: 'polling', error_code: null, takes: [] }
            : { status: 'succeeded', error_code: null, takes: [take(`i${taskId}`)] },
        asset_add_ref_from_take: makeAsset(),
        asset_set_primary_ref: makeAsset(),
      },
    });
    const dialog = await screen.findByRole('dialog');
    const clickTwice = (name: string) => {
      const button = within(dialog).getByRole('button', { name });
      fireEvent.click(button);
      fireEvent.click(button);
    };
    clickTwice('开始生成');
    // While the task runs, a second paid request would lose its images: the button waits.
    await waitFor(() => expect(within(dialog).getByRole('button', { name: '正在生成，请稍候…' })).toBeDisabled());
    expect(app.argsOf('asset_gen_images')).toHaveLength(1);
    baseDone = true;
    await app.client.refetchQueries();
    await waitFor(() => expect(within(dialog).getByRole('button', { name: '重新生成' })).toBeEnabled());

    await app.user.click(dialog.querySelector('[data-candidate] button') as HTMLElement);
    clickTwice('下一步');
    await waitFor(() => expect(dialog.querySelectorAll('[data-set-tile] img')).toHaveLength(1));
    expect(app.argsOf('asset_gen_images')).toHaveLength(2);
    clickTwice('确认加入素材');
    await waitFor(() => expect(app.argsOf('asset_set_primary_ref')).toHaveLength(1));
    expect(app.argsOf('asset_add_ref_from_take')).toHaveLength(1);
  });
});
