import { useQueries, type QueryClient } from '@tanstack/react-query';
import { editApi } from '../../bridge/api/edit';
import { mediaSrc } from '../../bridge/media';
import { queryKeys } from '../../bridge/queryKeys';

// A picture clip's face is one still per stored file, shared by every clip cut from it. The
// native side makes each still once (a small JPEG of the file's first frame) and keeps it, so
// opening the editor fetches a few kilobytes per file instead of decoding every visible video.
// The stored timeline names the stills already made; only the others are asked for.

async function stillOf(path: string): Promise<string> {
  const still = await editApi.clipStill(path);
  if (!still) throw new Error('the clip video has no still');
  return still;
}

/** Keeps the stills a stored timeline names, so that its clips are drawn without asking. */
export function keepKnownStills(client: QueryClient, stills: Record<string, string> | undefined): void {
  for (const [path, still] of Object.entries(stills ?? {})) {
    const key = queryKeys.clipFrame(path);
    if (client.getQueryData(key) === undefined) client.setQueryData(key, still);
  }
}

/**
 * The still of each of `paths` (stored video files) as an image URL, once made and once the
 * media directory is known (`enabled`); a file whose frame cannot be had has none, and its
 * clips keep their plain tint.
 */
export function useClipFrames(paths: readonly string[], enabled: boolean): ReadonlyMap<string, string> {
  return useQueries({
    queries: paths.map((path) => ({
      queryKey: queryKeys.clipFrame(path),
      queryFn: () => stillOf(path),
      enabled,
      staleTime: Infinity,
      retry: false,
      retryOnMount: false,
    })),
    combine: (results) => {
      const frames = new Map<string, string>();
      if (!enabled) return frames;
      results.forEach((result, i) => {
        const url = result.data && mediaSrc(result.data);
        if (url) frames.set(paths[i], url);
      });
      return frames;
    },
  });
}
