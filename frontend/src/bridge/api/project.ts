import { invokeCommand as call } from '../invoke';
import type { Asset, AssetCreate, AssetDetail, AssetUpdate, DeleteCheck, Project, ProjectCreate, ProjectUpdate, StyleRow } from '../types';

/** Projects, styles and assets. */
export const projectApi = {
  projectList: (includeArchived = false) => call<Project[]>('project_list', { includeArchived }),
  projectGet: (id: string) => call<Project>('project_get', { id }),
  projectCoverVideo: (projectId: string) => call<string | null>('project_cover_video', { projectId }),
  projectCreate: (input: ProjectCreate) => call<Project>('project_create', { input }),
  projectUpdate: (id: string, patch: ProjectUpdate) => call<Project>('project_update', { id, patch }),
  projectArchive: (id: string, archived: boolean) => call<null>('project_archive', { id, archived }),
  stylesList: () => call<StyleRow[]>('styles_list'),
  stylesSync: () => call<StyleRow[]>('styles_sync'),
  assetList: (projectId: string, kind?: string) => call<Asset[]>('asset_list', { projectId, kind }),
  assetGet: (id: string) => call<AssetDetail>('asset_get', { id }),
  assetCreate: (input: AssetCreate) => call<Asset>('asset_create', { input }),
  assetUpdate: (id: string, patch: AssetUpdate) => call<Asset>('asset_update', { id, patch }),
  assetDeleteCheck: (id: string) => call<DeleteCheck>('asset_delete_check', { id }),
  assetDelete: (id: string) => call<null>('asset_delete', { id }),
};
