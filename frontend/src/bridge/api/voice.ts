import { invokeCommand as call } from '../invoke';

export interface ClonedVoice {
  id: string;
  name: string;
  /** "training", "active" or "failed". */
  status: string;
}

export interface PresetVoice {
  id: string;
  name: string;
  gender: string;
  tag: string;
  status?: string;
}

export interface VoiceCatalogue {
  cloned: ClonedVoice[];
  presets: PresetVoice[];
}

export interface CloneStatus {
  speaker_id: string;
  name?: string;
  status: string;
}

export interface TtsResult {
  /** Relative to the media directory. */
  path: string;
  chars: number;
  credits: number | null;
}

/** Voices: the catalogue, synthesis and cloning. */
export const voiceApi = {
  list: () => call<VoiceCatalogue>('voice_list'),
  tts: (projectId: string, text: string, voiceType: string, speedRatio?: number, emotion?: string) =>
    call<TtsResult>('voice_tts', { projectId, text, voiceType, speedRatio, emotion }),
  clone: (name: string, filePath: string) => call<CloneStatus>('voice_clone', { name, filePath }),
  cloneStatus: (speakerId: string) => call<CloneStatus>('voice_clone_status', { speakerId }),
};
