import type { AssetCreate } from '../../../bridge/api/asset';
import type { PresetVoice, VoiceCatalogue } from '../../../bridge/api/voice';
import { isFemaleGender, type Gender } from '../assetModel';

export const EMOTIONS = ['', 'happy', 'sad', 'angry', 'excited', 'neutral'] as const;
export const SPEED = { min: 0.7, max: 1.5, step: 0.1, initial: 1 } as const;
export const AUDIO_FILTER = { name: 'Audio', extensions: ['wav', 'mp3', 'm4a'] };

/** A voice as a card shows it: a preset's fields, left empty for a cloned voice's gender and tag. */
export type CardVoice = PresetVoice;

export const cardVoices = (catalogue: VoiceCatalogue) => ({
  cloned: catalogue.cloned.map<CardVoice>((voice) => ({ ...voice, gender: '', tag: '' })),
  presets: catalogue.presets.map<CardVoice>((voice) => ({ ...voice, gender: voice.gender ?? '', tag: voice.tag ?? '' })),
});

/** A voice still training, or whose training failed, can be neither heard nor saved. */
export const isCardDisabled = (status: string | undefined) => status === 'training' || status === 'failed';

/** The key of a clone status's label ("training" → "voice.statusTraining"). */
export const statusKey = (status: string) => `voice.status${status.charAt(0).toUpperCase()}${status.slice(1)}`;

export const statusColor = (status: string): 'ok' | 'err' | 'gray' => (status === 'active' ? 'ok' : status === 'failed' ? 'err' : 'gray');

/** Presets that suit a character's gender; presets without a gender suit both. */
export function presetsFor(presets: readonly PresetVoice[], gender: string): PresetVoice[] {
  if (gender !== '男' && gender !== '女') return [...presets];
  return presets.filter((voice) => !voice.gender || isFemaleGender(voice.gender) === (gender === '女'));
}

/** A chosen preset that does not suit the gender is cleared; cloned voices and presets without a gender stay. */
export function voiceAfterGender(voiceId: string, gender: Gender, catalogue: VoiceCatalogue | undefined): string {
  const preset = catalogue?.presets.find((voice) => voice.id === voiceId);
  if (!voiceId || !preset?.gender) return voiceId;
  return isFemaleGender(preset.gender) === (gender === '女') ? voiceId : '';
}

/** The display name of a voice id among the cloned and preset voices. */
export const voiceName = (voiceId: string, catalogue: VoiceCatalogue | undefined) =>
  [...(catalogue?.cloned ?? []), ...(catalogue?.presets ?? [])].find((voice) => voice.id === voiceId)?.name;

/** The line under a preset in the picker: its gender and tag, the non-empty ones. */
export const presetSub = (voice: PresetVoice) => [voice.gender, voice.tag].filter(Boolean).join(' · ');

/** A cloned voice's status is shown in the picker unless it is ready. */
export const pickerStatus = (status: string | undefined) => (status && status !== 'ready' && status !== 'success' ? status : undefined);

/** The voice asset that saving a voice card creates. */
export function voiceAssetInput(projectId: string, voice: CardVoice, speed: number, emotion: string, samplePath: string): AssetCreate {
  return {
    project_id: projectId,
    kind: 'voice',
    name: voice.name,
    desc_prompt: `${voice.name} · ${voice.tag}`,
    extra: { voice_type: voice.id, speed_ratio: speed, emotion, sample_path: samplePath },
  };
}
