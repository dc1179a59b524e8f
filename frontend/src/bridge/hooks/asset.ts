import { useQuery } from '@tanstack/react-query';
import { assetApi } from '../api/asset';
import { assetViews, queryKeys } from '../queryKeys';
import { useCommand, type CommandOptions } from '../useCommand';

/** The project's assets of one kind, or of every kind when none is given. */
export const useAssets = (projectId: string, kind?: string) =>
  useQuery({ queryKey: queryKeys.assets(projectId, kind ?? 'all'), queryFn: () => assetApi.assetList(projectId, kind) });

/**
 * A command that writes an asset of the project: once it succeeds, every view of the project's
 * assets reads what is stored (a paid image set shown as unmade would be paid for again).
 */
export const useAssetCommand = <A extends unknown[], R>(
  projectId: string,
  fn: (...args: A) => Promise<R>,
  options: Omit<CommandOptions<A, R>, 'invalidate'> = {},
) => useCommand(fn, { ...options, invalidate: assetViews(projectId) });
