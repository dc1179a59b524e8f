import { useQuery } from '@tanstack/react-query';
import { projectApi, type Project } from '../../bridge/api/project';
import { mediaRoot, mediaSrc } from '../../bridge/media';
import { queryKeys } from '../../bridge/queryKeys';
import { extractLastFrame } from '../../lib/image';
import { createLimiter } from '../../lib/limiter';

// Decoding a video is the costly part of a cover: however fast the list scrolls, no more than
// two run at once, and a card that leaves the screen gives up its place in the line.
const decodeSlots = createLimiter(2);

// Twice the widest a card gets: sharp on a high-density screen, small in the cache.
const COVER_MAX_SIDE = 960;

async function lastFrameOf(path: string): Promise<string> {
  await mediaRoot();
  const url = mediaSrc(path);
  if (!url) throw new Error('no address for the cover video');
  return extractLastFrame(url, { maxSide: COVER_MAX_SIDE });
}

/**
 * The project's cover as an image URL: the last frame of its cover video, decoded once per
 * stored path and project update. Null while there is none, and when the frame cannot be had.
 */
export function useCover(project: Pick<Project, 'id' | 'updated_at'>): string | null {
  const path = useQuery({
    queryKey: queryKeys.projectCover(project.id, project.updated_at),
    queryFn: () => projectApi.projectCoverVideo(project.id),
  }).data;
  const frame = useQuery({
    queryKey: queryKeys.coverFrame(path ?? '', project.updated_at),
    queryFn: ({ signal }) => decodeSlots(() => lastFrameOf(path!), signal),
    enabled: Boolean(path),
    staleTime: Infinity,
    retry: false,
    retryOnMount: false,
  });
  return path && frame.data ? `data:image/png;base64,${frame.data}` : null;
}
