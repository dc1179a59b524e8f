import type { ListRow } from './listRow';
import { invokeCommand as call } from '../invoke';
import { withBasedOn } from '../textCommands';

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
  /** With `basedOn` (the stored texts the typing began from), a text stored otherwise since is not replaced: E_TEXT_CHANGED. */
  episodeUpdate: (id: string, patch: EpisodeUpdate, basedOn?: EpisodeUpdate) =>
    call<Episode>('episode_update', withBasedOn('episode_update', { id, patch }, basedOn)),
  episodeDelete: (id: string) => call<null>('episode_delete', { id }),
};
