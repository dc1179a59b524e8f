import { useQueries } from '@tanstack/react-query';
import { editApi } from '../../bridge/api/edit';
import { mediaSrc } from '../../bridge/media';
import { queryKeys } from '../../bridge/queryKeys';

// A picture clip's face is one still per stored file, shared by every clip cut from it. The
// native side makes each still once (a small JPEG of the file's first frame) and keeps it, so
// opening the editor fetches a few kilobytes per file instead of decoding every visible video.

async function frameOf(path: string): Promise<string> {
  const still = await editApi.clipStill(path);
  if (!still) throw new Error('the clip video has no still');
  const url = mediaSrc(still);
  if (!url) throw new Error('no address for the clip still');
  return url;
}

/**
 * The still of each of `paths` (stored video files) as an image URL, once made; a file whose
 * frame cannot be had has none, and its clips keep their plain tint.
 */
export function useClipFrames(paths: readonly string[], enabled: boolean): ReadonlyMap<string, string> {
  return useQueries({
    queries: paths.map((path) => ({
      queryKey: queryKeys.clipFrame(path),
      queryFn: () => frameOf(path),
      enabled,
      staleTime: Infinity,
      retry: false,
      retryOnMount: false,
    })),
    combine: (results) => {
      const frames = new Map<string, string>();
      results.forEach((result, i) => result.data && frames.set(paths[i], result.data));
      return frames;
    },
  });
}
