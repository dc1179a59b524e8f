import { useQueries } from '@tanstack/react-query';
import { mediaSrc } from '../../bridge/media';
import { queryKeys } from '../../bridge/queryKeys';
import { extractFrame } from '../../lib/image';
import { createLimiter } from '../../lib/limiter';

// A picture clip's face is one still per stored file, shared by every clip cut from it: a
// thousand clips of a few files decode a few frames, and the blocks hold plain images that cost
// nothing to widen when the timeline zooms.

const decodeSlots = createLimiter(2);
/** Sharp enough for a block a few hundred pixels wide; small in the cache. */
const FRAME_MAX_SIDE = 256;
/** Just past the start: a seek to 0 on a fresh element may report no frame. */
const frameTime = (duration: number) => Math.min(0.1, duration / 2);

async function frameOf(path: string, signal: AbortSignal): Promise<string> {
  const url = mediaSrc(path);
  if (!url) throw new Error('no address for the clip video');
  const canvas = await decodeSlots(() => extractFrame(url, frameTime, { maxSide: FRAME_MAX_SIDE }), signal);
  return canvas.toDataURL('image/jpeg', 0.8);
}

/**
 * The still of each of `paths` (stored video files) as an image URL, once decoded; a file whose
 * frame cannot be had has none, and its clips keep their plain tint.
 */
export function useClipFrames(paths: readonly string[], enabled: boolean): ReadonlyMap<string, string> {
  return useQueries({
    queries: paths.map((path) => ({
      queryKey: queryKeys.clipFrame(path),
      queryFn: ({ signal }: { signal: AbortSignal }) => frameOf(path, signal),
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
