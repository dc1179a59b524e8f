import { useQuery } from '@tanstack/react-query';
import { projectApi } from '../api/project';
import { queryKeys } from '../queryKeys';

/** The projects home's cards: archived projects are left out. */
export const useProjects = () => useQuery({ queryKey: queryKeys.projects(), queryFn: () => projectApi.projectList() });

export const useProject = (projectId: string) =>
  useQuery({ queryKey: queryKeys.project(projectId), queryFn: () => projectApi.projectGet(projectId) });
