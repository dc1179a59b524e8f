import { screen, waitFor, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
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

  it('shows only the translated reason when the voice service is unusable', async () => {
    renderLibrary({ voice_list: fail('E_NOT_LOGGED_IN') });
    expect(await screen.findByText('请先登录账号')).toBeInTheDocument();
    expect(screen.queryByText('声音复刻')).toBeNull();
  });
});
