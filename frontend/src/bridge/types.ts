// Records as the native side returns them (snake_case members). The bridge passes results
// through untouched; these types only describe them for the screens.

export interface Project {
  id: string;
  title: string;
  title_en: string | null;
  genre: string | null;
  logline: string | null;
  aspect_ratio: string;
  style_prompt: string;
  negative_prompt: string;
  media_root: string;
  created_at: number;
  updated_at: number;
  archived: number;
  episode_count: number;
  asset_count: number;
}

export interface ProjectCreate {
  title: string;
  title_en?: string;
  genre?: string;
  logline?: string;
  aspect_ratio?: string;
  style_prompt?: string;
  negative_prompt?: string;
}

export type ProjectUpdate = Partial<ProjectCreate>;

export interface StyleRow {
  id: string;
  name: string;
  prompt: string;
  image_url: string;
}

export interface Episode {
  id: string;
  project_id: string;
  no: number;
  title: string | null;
  logline: string | null;
  script: string | null;
  recap: string | null;
  status: string;
  shot_count: number;
}

export type EpisodeUpdate = Partial<Pick<Episode, 'title' | 'logline' | 'script' | 'recap' | 'status'>>;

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

export interface ComposedPrompt {
  text: string;
  segments: { kind: string; text: string }[];
  ref_images: { asset_id: string; asset_name: string; kind: string; path: string; view: string | null }[];
  ref_limit: number;
  truncated: string[];
}

export interface Take {
  id: string;
  shot_id: string | null;
  task_id: string;
  file_path: string;
  thumb_path: string | null;
  duration_s: number | null;
  sha256: string | null;
  created_at: number;
}

export interface RefImage {
  path: string;
  sha256: string;
  view?: string | null;
  primary: boolean;
}

export interface Asset {
  id: string;
  project_id: string;
  kind: string;
  name: string;
  name_en: string | null;
  head_version: number;
  extra: string | null;
  created_at: number;
  updated_at: number;
  desc_prompt: string;
  persona_prompt: string | null;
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

export type AssetDetail = Asset & { versions: AssetVersion[] };

export interface AssetCreate {
  project_id: string;
  kind: string;
  name: string;
  desc_prompt: string;
  name_en?: string;
  persona_prompt?: string;
  note?: string;
  extra?: unknown;
  ref_images?: unknown;
  variant?: unknown;
}

export interface AssetUpdate {
  name?: string;
  name_en?: string;
  extra?: unknown;
  desc_prompt?: string;
  persona_prompt?: string;
  ref_images?: unknown;
  variant?: unknown;
  note?: string;
}

export interface DeleteCheck {
  ref_count: number;
  deletable: boolean;
}

export interface GenTaskResult {
  status: string;
  error_code: string | null;
  takes: Take[];
}

export interface LibraryImage {
  id: string;
  file_path: string;
  thumb_path: string | null;
  created_at: number;
}

export interface TaskDTO {
  id: string;
  kind: string;
  target_type: string;
  target_id: string;
  provider: string;
  provider_task_id: string | null;
  status: string;
  error_code: string | null;
  error_msg: string | null;
  cost_credits: number | null;
  billing_mode: string | null;
  created_at: number;
  updated_at: number;
}

export interface TaskStats {
  active: number;
  today_succeeded: number;
  failed: number;
  total: number;
}

export interface AuthStatus {
  logged_in: boolean;
  email: string | null;
  nickname: string | null;
  credits: number;
}

export type Settings = Record<string, string>;

export interface McpStatus {
  running: boolean;
  host: string;
  port: number;
  url: string;
}

export interface EstimateOptions {
  duration_s?: number;
  resolution?: string;
  n?: number;
  chars?: number;
  quality?: string;
}

export interface TitleCandidate {
  title: string;
  logline: string;
}

export interface AssetSuggestion {
  desc_prompt: string;
  persona_prompt?: string;
}

export interface EpisodeDraft {
  title: string;
  logline: string;
  recap: string;
  script: string;
}

export interface ReviewIssue {
  category: string;
  severity: string;
  title: string;
  detail: string;
  suggestion: string;
}

export interface ReviewResult {
  summary: string;
  issues: ReviewIssue[];
  revised: string;
}

export interface EditClip {
  id: string;
  take_id: string;
  file_path: string;
  src_duration: number;
  track: number;
  start_s: number;
  in_s: number;
  out_s: number | null;
  transition: string;
  transition_dur: number;
  volume: number;
  muted: number;
  kind: string;
  text: string;
  pos_x: number;
  pos_y: number;
}

export interface EditTrack {
  idx: number;
  kind: string;
  locked: number;
  muted: number;
}

export interface Timeline {
  clips: EditClip[];
  tracks: EditTrack[];
}

export interface ClipInput {
  take_id: string;
  file_path: string;
  duration_s: number;
  track: number;
  start_s: number;
  in_s: number;
  out_s: number | null;
  transition: string;
  transition_dur: number;
  volume?: number;
  muted?: number;
  kind?: string;
  text?: string;
  pos_x?: number;
  pos_y?: number;
}

export type TrackInput = EditTrack;

export interface ImportedAudio {
  file_path: string;
  duration: number;
}

export interface PackageExportResult {
  media_files: number;
  path: string;
}

export interface PackageImportResult {
  media_files: number;
  project_id: string;
  title: string;
}

export interface ExportResult {
  exported: number;
  skipped: number;
}

export interface TtsResult {
  path: string;
  chars: number;
  credits: number;
}
