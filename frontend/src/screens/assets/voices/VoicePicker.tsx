import { useState } from 'react';
import { Check, Play } from 'lucide-react';
import { voiceApi, type VoiceCatalogue } from '../../../bridge/api/voice';
import { useCommand } from '../../../bridge/useCommand';
import { useT } from '../../../i18n/useT';
import { IconButton, Spinner } from '../../../ui';
import { usePlayback } from './usePlayback';
import { pickerPresets, pickerStatus, presetSub, statusKey } from './voiceModel';

export interface VoicePickerProps {
  projectId: string;
  /** The chosen voice id; empty for none. */
  value: string;
  onChange: (voiceId: string) => void;
  voices: VoiceCatalogue | undefined;
  gender: string;
}

interface Row {
  id: string;
  name: string;
  sub?: string;
  status?: string;
}

/** The character's voice: none, a cloned voice, or a preset that suits its gender; each can be heard first. */
export function VoicePicker({ projectId, value, onChange, voices, gender }: VoicePickerProps) {
  const t = useT();
  const { audio, play } = usePlayback();
  const [previewing, setPreviewing] = useState<string>();
  const preview = useCommand((id: string) => voiceApi.tts(projectId, t('voice.previewText'), id), {
    onSuccess: (result) => void play(result.path),
  });
  const cloned: Row[] = (voices?.cloned ?? []).map((voice) => ({ id: voice.id, name: voice.name, status: pickerStatus(voice.status) }));
  const presets: Row[] = pickerPresets(voices?.presets ?? [], gender, value).map((voice) => ({
    id: voice.id,
    name: voice.name,
    sub: presetSub(voice, t),
  }));
  // A voice the list does not hold (yet, or any more) still shows as the chosen one.
  const unknown = voices !== undefined && value !== '' && ![...cloned, ...presets].some((voice) => voice.id === value);

  const hear = async (id: string) => {
    setPreviewing(id);
    await preview.run(id);
    setPreviewing(undefined);
  };

  const row = ({ id, name, sub, status }: Row) => (
    <div key={id || 'none'} data-voice-row={id} className="flex items-center gap-2 rounded-md px-2 py-1.5 hover:bg-navsel">
      <button
        type="button"
        aria-pressed={value === id}
        onClick={() => onChange(id)}
        className="flex min-w-0 flex-1 items-center gap-2 text-left"
      >
        <span
          className={`flex h-4 w-4 shrink-0 items-center justify-center rounded-full border ${value === id ? 'border-accent bg-accent text-on-accent' : 'border-line-btn'}`}
        >
          {value === id && <Check size={10} aria-hidden />}
        </span>
        <span className="min-w-0">
          <span className="block truncate text-[12.5px]">
            {name}
            {status && <span className="ml-1 text-info">({t(statusKey(status), { default: status })})</span>}
          </span>
          {sub && <span className="block truncate text-[10.5px] text-t4">{sub}</span>}
        </span>
      </button>
      {id && (
        <IconButton
          label={t('voice.preview')}
          disabled={previewing !== undefined}
          onClick={() => void hear(id)}
          className="flex h-6 w-6 shrink-0 items-center justify-center rounded-full border border-line-btn text-t3 hover:text-t1 disabled:opacity-45"
        >
          {previewing === id ? <Spinner size={11} /> : <Play size={10} aria-hidden />}
        </IconButton>
      )}
    </div>
  );

  return (
    <div data-voice-picker className="h-52 overflow-y-auto rounded-lg border border-line-input bg-input p-1">
      {row({ id: '', name: t('assets.voiceNone') })}
      {unknown && row({ id: value, name: value })}
      {cloned.length > 0 && <div className="px-2 pt-2 pb-1 text-[10.5px] text-t4">{t('assets.voiceCloned')}</div>}
      {cloned.map(row)}
      {presets.length > 0 && <div className="px-2 pt-2 pb-1 text-[10.5px] text-t4">{t('assets.voicePreset')}</div>}
      {presets.map(row)}
      <audio ref={audio} hidden />
    </div>
  );
}
