import { invokeCommand as call } from '../invoke';

/** Stored texts by key, plus "logged_in" ("true" or "false"); model keys only when stored. */
export type Settings = Record<string, string>;

export type SettingKey = 'server_base_url' | 'resolution' | 'concurrency' | 'model_video' | 'model_image' | 'model_llm' | 'video_ref_limit';

export interface AiModel {
  id: string;
  name: string;
  is_default: boolean;
}

export interface VideoModel extends AiModel {
  max_ref_images?: number;
  resolutions?: string[];
  max_duration_s?: number;
}

/** The cloud's model catalogue, in the service's order. */
export interface AiModels {
  video: VideoModel[];
  image: AiModel[];
  llm: AiModel[];
}

/** Settings, the cloud's models and the media directory. */
export const settingsApi = {
  settingsGet: () => call<Settings>('settings_get'),
  settingsSet: (key: SettingKey, value: string) => call<null>('settings_set', { key, value }),
  settingsTestConnection: () => call<null>('settings_test_connection'),
  aiModels: () => call<AiModels>('ai_models'),
  /** The absolute path of the media directory. */
  storageRoot: () => call<string>('storage_root'),
};
