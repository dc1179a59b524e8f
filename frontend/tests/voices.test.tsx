import { fireEvent, screen, waitFor, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { SidebarFooter } from '../src/screens/project/SidebarFooter';
import { VoiceLibrary } from '../src/screens/assets/voices/VoiceLibrary';
import { toastTexts } from './support/assetFixtures';
import { fail, renderApp, type RenderAppOptions } from './support/renderApp';

const catalogue = {
  cloned: [{ id: 'c1', name: '练习中', status: 'training' }],
  presets: [{ id: 'm1', name: '青年男声', gender: 'male', tag: '温和' }],
};

/** The voice library over the catalogue and the answers given. */
const renderLibrary = (answers: RenderAppOptions['answers']) =>
  renderApp({ element: <VoiceLibrary projectId="p1" />, answers: { storage_root: '/media', voice_list: catalogue, ...answers } });

async function startClone(app: ReturnType<typeof renderApp>) {
  await app.user.type(await screen.findByPlaceholderText('音色名称'), '  旁白  ');
  await app.user.click(screen.getByRole('button', { name: '上传音频复刻' }));
  return screen.findByRole('dialog');
}

describe('voice library', () => {
  it('asks before cloning even when the cost is unknown, then sends the trimmed name and the file', async () => {
    const app = renderLibrary({
      ai_estimate: fail('E_NETWORK'),
      '__shell/dialog_open': '/home/u/voice.wav',
      voice_clone: { speaker_id: 's1', status: 'training' },
    });
    const confirm = await startClone(app);
    expect(within(confirm).getByText('声音复刻将消耗钻石（暂时无法估算数量）, 确定继续？')).toBeInTheDocument();
    await app.user.click(within(confirm).getByRole('button', { name: '确认' }));
    await waitFor(() => expect(app.argsOf('voice_clone')).toEqual([{ name: '旁白', filePath: '/home/u/voice.wav' }]));
    expect(app.argsOf('__shell/dialog_open')).toEqual([
      { multiple: false, filters: [{ name: 'Audio', extensions: ['wav', 'mp3', 'm4a'] }] },
    ]);
    await waitFor(() => expect(toastTexts()).toContain('复刻已提交，训练中…'));
    expect(screen.getByPlaceholderText('音色名称')).toHaveValue('');
  });

  it('sends nothing when the user declines the cost', async () => {
    const app = renderLibrary({
      ai_estimate: { credits: 300, sufficient: true, balance: 900 },
      '__shell/dialog_open': '/v.mp3',
    });
    const confirm = await startClone(app);
    expect(within(confirm).getByText('声音复刻将消耗 300 钻石, 确定继续？')).toBeInTheDocument();
    await app.user.click(within(confirm).getByRole('button', { name: '取消' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(app.argsOf('voice_clone')).toEqual([]);
  });

  it('disables a voice still training, and saves a preset with its speed and emotion as a voice asset', async () => {
    const app = renderLibrary({
      voice_tts: { path: 'p1/voices/s.mp3', chars: 19, credits: 1 },
      asset_create: { id: 'v1' },
    });
    const training = (await screen.findByText('练习中')).closest('[data-voice-card]') as HTMLElement;
    expect(within(training).getByText('训练中')).toBeInTheDocument();
    expect(within(training).getByRole('button', { name: '绑定到音色素材' })).toBeDisabled();

    const preset = screen.getByText('青年男声').closest('[data-voice-card]') as HTMLElement;
    await app.user.selectOptions(within(preset).getByRole('combobox'), '开心');
    await app.user.click(within(preset).getByRole('button', { name: '绑定到音色素材' }));
    await waitFor(() => expect(toastTexts()).toContain('已保存音色素材「青年男声」'));
    expect(app.argsOf('voice_tts')).toEqual([
      { projectId: 'p1', text: '星澜大吉，好戏开场。这是音色试听效果。', voiceType: 'm1', speedRatio: 1, emotion: 'happy' },
    ]);
    expect(app.argsOf('asset_create')).toEqual([
      {
        input: {
          project_id: 'p1',
          kind: 'voice',
          name: '青年男声',
          desc_prompt: '青年男声 · 温和',
          extra: { voice_type: 'm1', speed_ratio: 1, emotion: 'happy', sample_path: 'p1/voices/s.mp3' },
        },
      },
    ]);
  });

  it.each([
    ['a preview', '▶ 试听'],
    ['a saved preset', '绑定到音色素材'],
  ])('shows the balance left after %s in the sidebar', async (_what, button) => {
    // jsdom plays no media: its play() gives no promise.
    vi.spyOn(HTMLMediaElement.prototype, 'play').mockResolvedValue(undefined);
    const account = (credits: number) => ({ logged_in: true, email: 'a@b', nickname: 'a', credits });
    const app = renderApp({
      element: (
        <>
          <SidebarFooter stylePrompt="" onAccount={() => undefined} />
          <VoiceLibrary projectId="p1" />
        </>
      ),
      answers: {
        storage_root: '/media',
        voice_list: catalogue,
        auth_status: account(900),
        voice_tts: { path: 'p1/voices/s.mp3', chars: 19, credits: 1 },
        asset_create: { id: 'v1' },
      },
    });
    const balance = () => screen.getByTitle('个人中心').querySelector('.font-mono')?.textContent;
    await waitFor(() => expect(balance()).toBe('900'));
    app.answer('auth_status', account(899));
    const preset = screen.getByText('青年男声').closest('[data-voice-card]') as HTMLElement;
    await app.user.click(within(preset).getByRole('button', { name: new RegExp(button) }));
    await waitFor(() => expect(balance()).toBe('899'));
  });

  it('shows only the translated reason when the voice service is unusable', async () => {
    renderLibrary({ voice_list: fail('E_NOT_LOGGED_IN') });
    expect(await screen.findByText('请先登录账号')).toBeInTheDocument();
    expect(screen.queryByText('声音复刻')).toBeNull();
  });
});

describe('paid voice buttons', () => {
  // Two clicks before React re-renders: the busy state has not disabled the button yet.
  const clickTwice = (button: HTMLElement) => {
    fireEvent.click(button);
    fireEvent.click(button);
  };

  it.each([
    ['preview', /试听/, { tts: 1, asset_create: 0 }],
    ['saving as a voice asset', /绑定到音色素材/, { tts: 1, asset_create: 1 }],
  ])('sends one call for a double click on %s', async (_name, label, calls) => {
    // jsdom plays no media: its play() gives no promise.
    vi.spyOn(HTMLMediaElement.prototype, 'play').mockResolvedValue(undefined);
    let answer: (value: object) => void = () => undefined;
    const app = renderLibrary({
      voice_tts: () => new Promise((resolve) => (answer = resolve)),
      asset_create: { id: 'v1' },
    });
    const card = (await screen.findByText('青年男声')).closest('[data-voice-card]') as HTMLElement;
    const button = within(card).getByRole('button', { name: label });
    clickTwice(button);
    await waitFor(() => expect(button).toBeDisabled());
    answer({ path: 'p1/voices/a.mp3' });
    await waitFor(() => expect(button).toBeEnabled());
    expect({ tts: app.argsOf('voice_tts').length, asset_create: app.argsOf('asset_create').length }).toEqual(calls);
  });

  it('asks once and clones once for a double click', async () => {
    const app = renderLibrary({
      ai_estimate: { credits: 50, sufficient: true, balance: 100 },
      '__shell/dialog_open': '/home/u/voice.wav',
      voice_clone: { speaker_id: 's1', status: 'training' },
    });
    await app.user.type(await screen.findByPlaceholderText('音色名称'), '旁白');
    clickTwice(screen.getByRole('button', { name: '上传音频复刻' }));
    const confirm = await screen.findByRole('dialog');
    await app.user.click(within(confirm).getByRole('button', { name: '确认' }));
    await waitFor(() => expect(app.argsOf('voice_clone')).toHaveLength(1));
    expect(app.argsOf('__shell/dialog_open')).toHaveLength(1);
  });
});
