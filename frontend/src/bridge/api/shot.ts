import type { ListRow } from './listRow';
import { invokeCommand as call } from '../invoke';
import { withBasedOn } from '../textCommands';

export interface ShotAssetEntry {
  shot_id: string;
  asset_id: string;
  asset_version: number;
  variant_key: string | null;
  name: string;
  kind: string;
}

export interface ShotDTO {
  id: string;
  episode_id: string;
  scene_no: number;
  shot_no: number;
  order_key: string;
  duration_s: number;
  action_prompt: string;
  dialogue: string | null;
  gen_mode: string;
  selected_take_id: string | null;
  assets: ShotAssetEntry[];
  take_count: number;
  last_task_status: string | null;
}

export interface ShotUpdate {
  scene_no?: number;
  duration_s?: number;
  action_prompt?: string;
  dialogue?: string;
  gen_mode?: string;
}

export interface ShotAssetPick {
  asset_id: string;
  variant_key?: string;
}

export interface PromptSegment {
  kind: string;
  text: string;
}

export interface PromptRefImage {
  asset_id: string;
  asset_name: string;
  kind: string;
  path: string;
  view: string | null;
}

export interface ComposedPrompt {
  text: string;
  segments: PromptSegment[];
  ref_images: PromptRefImage[];
  ref_limit: number;
  truncated: string[];
}

export const shotApi = {
  shotCreate: (episodeId: string, sceneNo?: number) => call<ShotDTO>('shot_create', { episodeId, sceneNo }),
  shotList: (episodeId: string) => call<ListRow<ShotDTO>[]>('shot_list', { episodeId }),
  /** With `basedOn` (the stored texts the typing began from), a text stored otherwise since is not replaced: E_TEXT_CHANGED. */
  shotUpdate: (id: string, patch: ShotUpdate, basedOn?: ShotUpdate) =>
    call<ShotDTO>('shot_update', withBasedOn('shot_update', { id, patch }, basedOn)),
  shotDelete: (id: string) => call<null>('shot_delete', { id }),
  shotSetAssets: (shotId: string, picks: ShotAssetPick[]) => call<ShotDTO>('shot_set_assets', { shotId, picks }),
  shotComposePrompt: (shotId: string) => call<ComposedPrompt>('shot_compose_prompt', { shotId }),
  /** Queues the shot's video generation; answers with the task id. */
  shotGenerate: (shotId: string, overridePrompt?: string, firstFrameData?: string) =>
    call<string>('shot_generate', { shotId, overridePrompt, firstFrameData }),
};
