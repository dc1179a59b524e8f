import type { AssetCreate } from '../../../bridge/api/asset';
import type { PresetVoice, VoiceCatalogue } from '../../../bridge/api/voice';
import { isFemaleGender, type Gender } from '../../shared/assets/assetModel';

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

/** A voice that can be used: cloned voices say "active", presets "ready" or "success". */
const isUsable = (status: string) => status === 'active' || status === 'ready' || status === 'success';

/** The key of a status's label ("training" → "voice.statusTraining"; every usable one → "voice.statusActive"). */
export const statusKey = (status: string) =>
  isUsable(status) ? 'voice.statusActive' : `voice.status${status.charAt(0).toUpperCase()}${status.slice(1)}`;

export const statusColor = (status: string): 'ok' | 'err' | 'gray' => (isUsable(status) ? 'ok' : status === 'failed' ? 'err' : 'gray');

/** The key of a gender's label, whatever words the cloud uses for it; none for an empty one. */
export const genderKey = (gender: string) => (gender ? (isFemaleGender(gender) ? 'voice.female' : 'voice.male') : undefined);

/** The presets the picker lists: those that suit the gender, and the chosen one whatever its gender. */
export const pickerPresets = (presets: readonly PresetVoice[], gender: string, chosen: string) =>
  presets.filter((voice) => voice.id === chosen || presetsFor([voice], gender).length > 0);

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

/** The line under a preset in the picker: its gender (as `label` words it) and tag, the non-empty ones. */
export const presetSub = (voice: PresetVoice, label: (key: string) => string) => {
  const key = genderKey(voice.gender);
  return [key && label(key), voice.tag].filter(Boolean).join(' · ');
};

/** A cloned voice's status is shown in the picker unless it can be used. */
export const pickerStatus = (status: string | undefined) => (status && !isUsable(status) ? status : undefined);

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
