import { fireEvent, screen, waitFor, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { CreationWizard } from '../src/screens/shared/assets/wizard/CreationWizard';
import { makeAsset, toastTexts } from './support/assetFixtures';
import { withClocksStill } from './support/clocksStill';
import { fail, renderApp } from './support/renderApp';
import { settled } from './support/settled';

describe('creation wizard', () => {
  it('walks a character through four counted steps, asks AI without a hint for an empty description, and creates it', async () => {
    const onCreated = vi.fn();
    const app = renderApp({
      element: <CreationWizard projectId="p1" kind="character" onClose={() => undefined} onCreated={onCreated} />,
      answers: {
        asset_ai_suggest: { desc_prompt: '短发，黑色风衣', persona_prompt: '外冷内热' },
        asset_create: makeAsset({ name: '林夏' }),
      },
    });
    const dialog = await screen.findByRole('dialog');
    const next = async () => app.user.click(await settled(within(dialog).getByRole('button', { name: /下一步|^创建$/ })));
    await next();
    expect(toastTexts()).toEqual(['请先填写名称']);
    expect(within(dialog).getByText('第 1/4 步')).toBeInTheDocument();

    await app.user.type(within(dialog).getByPlaceholderText('角色名称'), '林夏');
    await app.user.type(within(dialog).getByRole('spinbutton'), '29');
    await app.user.click(within(dialog).getByRole('button', { name: '女' }));
    await next();
    expect(within(dialog).getByRole('button', { name: /AI 优化/ })).toBeDisabled();
    await next();
    expect(within(dialog).getByText('第 3/4 步')).toBeInTheDocument();
    await app.user.click(within(dialog).getByRole('button', { name: /AI 帮我写/ }));
    await waitFor(() => expect(within(dialog).getByRole('textbox')).toHaveValue('外冷内热'));
    expect(app.argsOf('asset_ai_suggest')).toEqual([{ projectId: 'p1', kind: 'character', name: '林夏' }]);
    await next();
    expect(within(dialog).getByText('第 4/4 步')).toBeInTheDocument();
    await next();

    expect(await within(dialog).findByText('「林夏」已创建')).toBeInTheDocument();
    expect(app.argsOf('asset_create')).toEqual([
      {
        input: {
          project_id: 'p1',
          kind: 'character',
          name: '林夏',
          desc_prompt: '短发，黑色风衣',
          persona_prompt: '外冷内热',
          extra: { age: 29, gender: '女' },
        },
      },
    ]);
    await app.user.click(within(dialog).getByRole('button', { name: '完成' }));
    expect(onCreated).toHaveBeenCalled();
  });

  it('keeps every field and stays on its step when creation is refused', async () => {
    const app = renderApp({
      element: <CreationWizard projectId="p1" kind="prop" onClose={() => undefined} onCreated={() => undefined} />,
      answers: { asset_create: fail('E_DB') },
    });
    const dialog = await screen.findByRole('dialog');
    await app.user.type(within(dialog).getByPlaceholderText('道具名称'), '怀表');
    const press = async (name: string) => app.user.click(await settled(within(dialog).getByRole('button', { name })));
    await press('下一步');
    await press('下一步');
    expect(within(dialog).getByText('第 3/3 步')).toBeInTheDocument();
    await press('创建');
    await waitFor(() => expect(toastTexts()).toEqual(['本地数据库错误']));
    expect(within(dialog).getByText('第 3/3 步')).toBeInTheDocument();
    expect(app.argsOf('asset_create')).toEqual([{ input: { project_id: 'p1', kind: 'prop', name: '怀表', desc_prompt: '' } }]);
    await press('上一步');
    await press('上一步');
    expect(within(dialog).getByPlaceholderText('道具名称')).toHaveValue('怀表');
  });

  it('a double click on 下一步 before the last step moves one step and creates nothing', async () => {
    const app = renderApp({
      element: <CreationWizard projectId="p1" kind="prop" onClose={() => undefined} onCreated={() => undefined} />,
      answers: { asset_create: makeAsset({ name: '怀表' }) },
    });
    const dialog = await screen.findByRole('dialog');
    await app.user.type(within(dialog).getByPlaceholderText('道具名称'), '怀表');
    await app.user.click(await settled(within(dialog).getByRole('button', { name: '下一步' })));
    const next = await settled(within(dialog).getByRole('button', { name: '下一步' }));
    await withClocksStill(() => app.user.dblClick(next));
    expect(within(dialog).getByText('第 3/3 步')).toBeInTheDocument();
    expect(within(dialog).getByRole('button', { name: '创建' })).toHaveAttribute('aria-disabled', 'true');
    expect(app.argsOf('asset_create')).toEqual([]);
  });

  it('creates once for a double click on 创建, and refuses an age out of range before going on', async () => {
    const app = renderApp({
      element: <CreationWizard projectId="p1" kind="character" onClose={() => undefined} onCreated={() => undefined} />,
      answers: { asset_create: makeAsset({ name: '林夏' }) },
    });
    const dialog = await screen.findByRole('dialog');
    await app.user.type(within(dialog).getByPlaceholderText('角色名称'), '林夏');
    await app.user.type(within(dialog).getByRole('spinbutton'), '250');
    await app.user.click(within(dialog).getByRole('button', { name: '下一步' }));
    expect(toastTexts()).toEqual(['年龄需为 0–200 的整数']);
    expect(within(dialog).getByText('第 1/4 步')).toBeInTheDocument();
    await app.user.clear(within(dialog).getByRole('spinbutton'));
    for (let i = 0; i < 3; i++) await app.user.click(await settled(within(dialog).getByRole('button', { name: '下一步' })));
    const create = await settled(within(dialog).getByRole('button', { name: '创建' }));
    fireEvent.click(create);
    fireEvent.click(create);
    expect(await within(dialog).findByText('「林夏」已创建')).toBeInTheDocument();
    expect(app.argsOf('asset_create')).toHaveLength(1);
  });
});
