import { invokeCommand as call } from '../invoke';
import { withBasedOn } from '../textCommands';

// Records as the native side returns them (snake_case members); the bridge passes results through
// untouched and these types only describe them for the screens.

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

export const projectApi = {
  projectList: (includeArchived = false) => call<Project[]>('project_list', { includeArchived }),
  projectGet: (id: string) => call<Project>('project_get', { id }),
  /** The stored path of the take that serves as the project's cover, or null. */
  projectCoverVideo: (projectId: string) => call<string | null>('project_cover_video', { projectId }),
  projectCreate: (input: ProjectCreate) => call<Project>('project_create', { input }),
  /** With `basedOn` (the stored texts the typing began from), a text stored otherwise since is not replaced: E_TEXT_CHANGED. */
  projectUpdate: (id: string, patch: ProjectUpdate, basedOn?: ProjectUpdate) =>
    call<Project>('project_update', withBasedOn('project_update', { id, patch }, basedOn)),
  projectArchive: (id: string, archived: boolean) => call<null>('project_archive', { id, archived }),
};
