import type { EditClip } from '../../bridge/types';

/**
 * A local id for a clip made in the editor: the base ("vid-", "text-", a clip's id and "-r", ...)
 * followed by the time in epoch milliseconds. Two clips made within the same millisecond would
 * share that text, so a taken id gets "-2", "-3", ... appended until it is free. Local ids never
 * reach the native side, which gives every stored clip its own id.
 */
export function localId(base: string, now: number, clips: readonly EditClip[]): string {
  const stamp = `${base}${Math.floor(now)}`;
  const taken = new Set(clips.map((c) => c.id));
  if (!taken.has(stamp)) return stamp;
  let n = 2;
  while (taken.has(`${stamp}-${n}`)) n += 1;
  return `${stamp}-${n}`;
}
