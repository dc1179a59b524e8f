import type { RefImage } from '../../../../bridge/api/asset';

export const MAX_REF_IMAGES = 9;

/** The entry the main view shows: the primary one, else the first. */
export const mainImage = (list: readonly RefImage[]) => list.find((entry) => entry.primary === true) ?? list[0];

/** A file's name with its extension replaced by ".png" (what a re-encoded upload is called). */
export function pngName(path: string): string {
  const name = path.split(/[\\/]/).pop() || 'image';
  const dot = name.lastIndexOf('.');
  return `${dot > 0 ? name.slice(0, dot) : name}.png`;
}
