import { useState } from 'react';
import { authApi } from '../../../bridge/api/auth';
import { voiceApi } from '../../../bridge/api/voice';
import { openDialog } from '../../../bridge/shell';
import { useCommand } from '../../../bridge/useCommand';
import { useSingleFlight } from '../../../bridge/useSingleFlight';
import { useT } from '../../../i18n/useT';
import { requestConfirm } from '../../../stores/confirm';
import { showToast } from '../../../stores/toast';
import { Button, Input } from '../../../ui';
import { EstimatedCost } from '../../shared/EstimatedCost';
import { AUDIO_FILTER } from './voiceModel';

/** Sends an audio sample for cloning, always asking first since cloning spends credits. */
export function ClonePanel({ onCloned }: { onCloned: () => void }) {
  const t = useT();
  const [name, setName] = useState('');
  const [asking, setAsking] = useState(false);
  const clone = useCommand((path: string) => voiceApi.clone(name.trim(), path), {
    singleFlight: true,
    successKey: 'voice.cloneStarted',
    onSuccess: () => {
      setName('');
      onCloned();
    },
  });

  // No estimate (it failed) still asks, saying that the cost is unknown.
  const estimate = useCommand(() => authApi.aiEstimate('voice_clone'), { errorKey: null });

  // One click asks once and clones once, even before the busy state has disabled the button.
  const start = useSingleFlight(async () => {
    if (!name.trim()) {
      showToast(t('voice.nameNeeded'), 'warning');
      return;
    }
    setAsking(true);
    const chosen = await openDialog({ multiple: false, filters: [AUDIO_FILTER] }).catch(() => null);
    const path = Array.isArray(chosen) ? chosen[0] : chosen;
    const cost = path ? await estimate.run() : undefined;
    const message = cost ? t('voice.cloneConfirm', { values: { credits: cost.credits } }) : t('voice.cloneConfirmUnknown');
    const go = path ? await requestConfirm({ message }) : false;
    setAsking(false);
    if (go && path) await clone.run(path);
  });

  return (
    <div data-clone-panel className="rounded-xl border border-line bg-card p-4">
      <div className="flex items-center justify-between">
        <h3 className="text-[14px] font-bold">{t('voice.clone')}</h3>
        <span className="flex items-center gap-1.5 text-[12px] text-t3">
          {t('assets.willCost')}
          <EstimatedCost kind="voice_clone" />
        </span>
      </div>
      <p className="mt-1 text-[11.5px] text-t4">{t('voice.cloneHint')}</p>
      <div className="mt-3 flex gap-2">
        <Input
          name="cloneName"
          placeholder={t('voice.cloneName')}
          value={name}
          onChange={(e) => setName(e.target.value)}
          className="max-w-[260px]"
        />
        <Button disabled={clone.pending || asking} onClick={() => void start()}>
          {t('voice.cloneUpload')}
        </Button>
      </div>
    </div>
  );
}
