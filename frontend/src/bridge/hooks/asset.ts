import { useQuery } from '@tanstack/react-query';
import { assetApi } from '../api/asset';
import { queryKeys } from '../queryKeys';

/** The project's assets of one kind, or of every kind when none is given. */
export const useAssets = (projectId: string, kind?: string) =>
  useQuery({ queryKey: queryKeys.assets(projectId, kind ?? 'all'), queryFn: () => assetApi.assetList(projectId, kind) });
