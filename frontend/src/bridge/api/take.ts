import { invokeCommand as call } from '../invoke';

export interface Take {
  id: string;
  /** Null for the images of an asset's generation task. */
  shot_id: string | null;
  task_id: string;
  /** Relative to the media directory, or an http(s) URL. */
  file_path: string;
  thumb_path: string | null;
  duration_s: number | null;
  sha256: string | null;
  created_at: number;
}

export const takeApi = {
  /** Newest first. */
  takeList: (shotId: string) => call<Take[]>('take_list', { shotId }),
  /** A null take clears the shot's selection. */
  takeSelect: (shotId: string, takeId: string | null) => call<null>('take_select', { shotId, takeId }),
};
