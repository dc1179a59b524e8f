import type { ListRow } from './listRow';
import { invokeCommand as call, type JsonValue } from '../invoke';
import { withBasedOn } from '../textCommands';
import { CommandRejection } from '../transport';
import type { Take } from './take';
import type { TaskStatus } from './task';

export type AssetKind = 'character' | 'scene' | 'prop' | 'voice';

export interface Asset {
  id: string;
  project_id: string;
  kind: string;
  name: string;
  name_en: string | null;
  head_version: number;
  /** JSON text of an object, or null. */
  extra: string | null;
  created_at: number;
  updated_at: number;
  desc_prompt: string;
  persona_prompt: string | null;
  /** JSON text of the reference image list (see `parseRefImages`). */
  ref_images: string;
  variant: string | null;
  ref_count: number;
}

export interface AssetVersion {
  asset_id: string;
  version: number;
  desc_prompt: string;
  persona_prompt: string | null;
  ref_images: string;
  variant: string | null;
  note: string | null;
  created_at: number;
}

/** The asset with all its versions, newest first. */
export type AssetDetail = Asset & { versions: AssetVersion[] };

export interface AssetCreate {
  project_id: string;
  kind: string;
  name: string;
  desc_prompt: string;
  name_en?: string;
  persona_prompt?: string;
  note?: string;
  extra?: JsonValue;
  ref_images?: JsonValue;
  variant?: JsonValue;
}

export interface AssetUpdate {
  name?: string;
  name_en?: string;
  extra?: JsonValue;
  desc_prompt?: string;
  persona_prompt?: string;
  ref_images?: JsonValue;
  variant?: JsonValue;
  note?: string;
}

export interface DeleteCheck {
  ref_count: number;
  deletable: boolean;
}

export interface RefImage {
  path: string;
  sha256: string;
  view?: string | null;
  primary: boolean;
}

export interface GenTaskResult {
  status: TaskStatus;
  error_code: string | null;
  /** Oldest first. */
  takes: Take[];
}

export interface LibraryImage {
  id: string;
  file_path: string;
  thumb_path: string | null;
  created_at: number;
}

/** Assets with their versions and reference images, and the image generation requests. */
/** The refusal of a delete that `assetDeleteCheck` found picked by shots, shown like the command's own. */
export const assetInUse = (count: number): CommandRejection => new CommandRejection('E_ASSET_IN_USE', String(count));

/**
 * The number of shots an E_ASSET_IN_USE refusal names: `asset_delete` says "referenced by 3
 * shots", `assetInUse` the bare count; 0 when the detail names none.
 */
export function inUseCount(detail: string): number {
  const match = /^(?:referenced by (\d+) shots|(\d+))$/.exec(detail);
  return match ? Number(match[1] ?? match[2]) : 0;
}

export const assetApi = {
  assetList: (projectId: string, kind?: string) => call<ListRow<Asset>[]>('asset_list', { projectId, kind }),
  assetGet: (id: string) => call<AssetDetail>('asset_get', { id }),
  assetCreate: (input: AssetCreate) => call<Asset>('asset_create', { input }),
  /** With `basedOn` (the stored texts the typing began from), a text stored otherwise since is not replaced: E_TEXT_CHANGED. */
  assetUpdate: (id: string, patch: AssetUpdate, basedOn?: AssetUpdate) =>
    call<Asset>('asset_update', withBasedOn('asset_update', { id, patch }, basedOn)),
  assetDeleteCheck: (id: string) => call<DeleteCheck>('asset_delete_check', { id }),
  assetDelete: (id: string) => call<null>('asset_delete', { id }),
  assetUploadRefImage: (assetId: string, filePath: string, view?: string) =>
    call<Asset>('asset_upload_ref_image', { assetId, filePath, view }),
  assetAddRefImageData: (assetId: string, dataBase64: string, filename?: string, view?: string) =>
    call<Asset>('asset_add_ref_image_data', { assetId, dataBase64, filename, view }),
  assetRemoveRefImage: (assetId: string, path: string) => call<Asset>('asset_remove_ref_image', { assetId, path }),
  assetSetPrimaryRef: (assetId: string, path: string) => call<Asset>('asset_set_primary_ref', { assetId, path }),
  assetAddRefFromTake: (assetId: string, takeId: string, view?: string) =>
    call<Asset>('asset_add_ref_from_take', { assetId, takeId, view }),
  /** Standard base64 of the image at a media-relative path or an http(s) URL. */
  fetchImageData: (url: string) => call<string>('fetch_image_data', { url }),
  /** Standard base64 of a local file. */
  readLocalImage: (path: string) => call<string>('read_local_image', { path }),
  /** The URL of the uploaded copy. */
  uploadImageCloud: (filePath: string) => call<string>('upload_image_cloud', { filePath }),
  genLibraryList: (projectId: string) => call<LibraryImage[]>('gen_library_list', { projectId }),
  /** Queues an image task; answers with the task id. */
  assetGenRefImages: (assetId: string, prompt?: string, n?: number) => call<string>('asset_gen_ref_images', { assetId, prompt, n }),
  /** Queues an image task; answers with the task id. */
  assetGenImages: (assetId: string, prompt: string, refUrls?: string[], n?: number, quality?: string) =>
    call<string>('asset_gen_images', { assetId, prompt, refUrls, n, quality }),
  genTaskResult: (taskId: string) => call<GenTaskResult>('gen_task_result', { taskId }),
  assetGenCandidates: (assetId: string) => call<Take[]>('asset_gen_candidates', { assetId }),
};
