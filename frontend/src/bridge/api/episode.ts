import type { ListRow } from './listRow';
import { invokeCommand as call } from '../invoke';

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

export const episodeApi = {
  episodeCreate: (projectId: string, title?: string) => call<Episode>('episode_create', { projectId, title }),
  episodeList: (projectId: string) => call<ListRow<Episode>[]>('episode_list', { projectId }),
  episodeGet: (id: string) => call<Episode>('episode_get', { id }),
  episodeUpdate: (id: string, patch: EpisodeUpdate) => call<Episode>('episode_update', { id, patch }),
  episodeDelete: (id: string) => call<null>('episode_delete', { id }),
};
