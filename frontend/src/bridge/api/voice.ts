import { invokeCommand as call } from '../invoke';
import type { TtsResult } from '../types';

/** Voices: the catalogue, synthesis and cloning. */
export const voiceApi = {
  list: () => call<unknown>('voice_list'),
  tts: (projectId: string, text: string, voiceType: string, speedRatio?: number, emotion?: string) =>
    call<TtsResult>('voice_tts', { projectId, text, voiceType, speedRatio, emotion }),
  clone: (name: string, filePath: string) => call<unknown>('voice_clone', { name, filePath }),
  cloneStatus: (speakerId: string) => call<unknown>('voice_clone_status', { speakerId }),
};
