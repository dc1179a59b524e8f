import type { RefImage } from './api/asset';
import { settingsApi } from './api/settings';
import { transport } from './transport';

// The media directory does not move while the application runs, so it is asked for once.
let rootCache = '';

/** Absolute path of the media directory; asked once, then answered from the cache. */
export async function mediaRoot(): Promise<string> {
  if (rootCache) return rootCache;
  rootCache = await settingsApi.storageRoot();
  return rootCache;
}

/** URL under which the web view shows a stored path; remote URLs pass unchanged. */
export function mediaSrc(path: string): string {
  if (path.startsWith('http://') || path.startsWith('https://')) return path;
  if (!rootCache) return '';
  return transport.localFileUrl(`${rootCache}/${path}`);
}

const isRefImage = (entry: unknown): entry is RefImage =>
  entry !== null && typeof entry === 'object' && typeof (entry as { path?: unknown }).path === 'string';

/** The list held in a "ref_images" JSON text, without entries of another shape; anything else is an empty list. */
export function parseRefImages(text: string | null | undefined): RefImage[] {
  try {
    const value: unknown = JSON.parse(text ?? '');
    return Array.isArray(value) ? value.filter(isRefImage) : [];
  } catch {
    return [];
  }
}
