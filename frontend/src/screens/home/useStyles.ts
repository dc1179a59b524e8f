import { useQuery } from '@tanstack/react-query';
import { styleApi, type StyleRow } from '../../bridge/api/style';
import { queryKeys } from '../../bridge/queryKeys';

const noStyles: StyleRow[] = [];

/** The catalogue from the cloud, else the one kept locally, else none: never an error. */
const syncStyles = () =>
  styleApi
    .stylesSync()
    .catch(() => styleApi.stylesList())
    .catch(() => noStyles);

/** The styles of the new-project dialog, synced afresh every time it opens. */
export function useStyles(open: boolean) {
  const query = useQuery({
    queryKey: queryKeys.styles(),
    queryFn: syncStyles,
    enabled: open,
    staleTime: 0,
    retry: false,
    refetchOnWindowFocus: false,
    refetchOnReconnect: false,
  });
  return { styles: query.data ?? noStyles, syncing: query.isFetching };
}
