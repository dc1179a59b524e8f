import { useState } from 'react';
import { assetApi } from '../../../bridge/api/asset';
import { voiceApi } from '../../../bridge/api/voice';
import { useAssetCommand } from '../../../bridge/hooks';
import { useCommand } from '../../../bridge/useCommand';
import { useT } from '../../../i18n/useT';
import { Badge, Button, Select } from '../../../ui';
import { EstimatedCost } from '../../shared/EstimatedCost';
import { usePlayback } from './usePlayback';
import { EMOTIONS, genderKey, isCardDisabled, SPEED, statusColor, statusKey, voiceAssetInput, type CardVoice } from './voiceModel';

/** One voice: heard with a chosen speed and emotion, and saved with them as a voice asset. */
export function VoiceCard({ voice, projectId, onBound }: { voice: CardVoice; projectId: string; onBound: () => void }) {
  const t = useT();
  const [speed, setSpeed] = useState<number>(SPEED.initial);
  const [emotion, setEmotion] = useState('');
  const { audio, play } = usePlayback();
  const sample = t('voice.previewText');
  const disabled = isCardDisabled(voice.status);
  const gender = genderKey(voice.gender);

  const speak = () => voiceApi.tts(projectId, sample, voice.id, speed, emotion);
  const preview = useCommand(speak, {
    singleFlight: true,
    onSuccess: (result) => void play(result.path),
  });
  const bind = useAssetCommand(
    projectId,
    async () => {
      const result = await speak();
      return assetApi.assetCreate(voiceAssetInput(projectId, voice, speed, emotion, result.path));
    },
    {
      singleFlight: true,
      errorKey: 'errors.unknown',
      successKey: 'voice.bound',
      successValues: () => ({ name: voice.name }),
      onSuccess: onBound,
    },
  );

  return (
    <div data-voice-card={voice.id} className="rounded-xl border border-line bg-card p-4">
      <div className="flex items-center gap-2">
        <span className="truncate text-[14px] font-bold">{voice.name}</span>
        {gender && <Badge color={gender === 'voice.female' ? 'prop' : 'info'}>{t(gender)}</Badge>}
        {voice.status && <Badge color={statusColor(voice.status)}>{t(statusKey(voice.status), { default: voice.status })}</Badge>}
        {voice.tag && <span className="ml-auto truncate text-[11px] text-t4">{voice.tag}</span>}
      </div>
      <div className="mt-3 flex items-center gap-3 text-[12px] text-t3">
        <span className="shrink-0">{t('voice.speed')}</span>
        <input
          type="range"
          aria-label={t('voice.speed')}
          min={SPEED.min}
          max={SPEED.max}
          step={SPEED.step}
          value={speed}
          disabled={disabled}
          onChange={(e) => setSpeed(Number(e.target.value))}
          className="min-w-16 flex-1 accent-[#e8a33d]"
        />
        <span className="w-7 font-mono text-t2">{speed.toFixed(1)}</span>
        <Select
          aria-label={t('voice.emotion')}
          width="w-24 shrink-0"
          className="py-1"
          disabled={disabled}
          value={emotion}
          onChange={setEmotion}
          options={EMOTIONS.map((value) => ({ value, label: t(`voice.emotions.${value}`) }))}
        />
      </div>
      <div className="mt-3 flex flex-wrap items-center gap-2">
        <Button
          variant="secondary"
          disabled={disabled || preview.pending}
          onClick={() => void preview.run()}
          className="flex items-center gap-2 px-3 py-1.5 whitespace-nowrap"
        >
          {preview.pending ? t('voice.previewing') : `▶ ${t('voice.preview')}`}
          <EstimatedCost kind="tts" params={{ chars: sample.length }} className="text-[11px]" />
        </Button>
        <Button
          variant="secondary"
          disabled={disabled || bind.pending}
          onClick={() => void bind.run()}
          className="px-3 py-1.5 whitespace-nowrap"
        >
          {t('voice.bind')}
        </Button>
      </div>
      <audio ref={audio} hidden />
    </div>
  );
}
