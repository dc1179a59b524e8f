import { useQuery } from '@tanstack/react-query';
import { episodeApi } from '../api/episode';
import { queryKeys } from '../queryKeys';
import { screenRead } from '../screenRead';

export const useEpisodes = (projectId: string) =>
  useQuery({ queryKey: queryKeys.episodes(projectId), queryFn: () => episodeApi.episodeList(projectId), ...screenRead });
