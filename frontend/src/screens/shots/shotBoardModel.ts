import { isActive } from '../../bridge/api/task';
import { productionCode } from '../shared/productionCode';

/** Rules of the shot board: the episode picker, the chosen shot and the status of each shot. */

interface EpisodeEntry {
  id: string;
  no: number;
  title: string | null;
}

/** Episodes whose code (E03), number or title holds the filter text, in list order. */
export function filterEpisodes<E extends EpisodeEntry>(episodes: readonly E[], filter: string): E[] {
  const q = filter.trim().toLowerCase();
  if (!q) return [...episodes];
  return episodes.filter(
    (ep) => productionCode('E', ep.no).toLowerCase().includes(q) || String(ep.no).includes(q) || (ep.title ?? '').toLowerCase().includes(q),
  );
}

/** The episode the board shows: the chosen one, else the first, else none. */
export function shownEpisode<E extends { id: string }>(episodes: readonly E[], chosenId: string | null): E | null {
  return episodes.find((ep) => ep.id === chosenId) ?? episodes[0] ?? null;
}

/** The selected shot (the remembered one, else the first) and the shot just before it. */
export function selectedShot<S extends { id: string }>(
  shots: readonly S[],
  selectedId: string | undefined,
): { shot: S | null; previous: S | null } {
  const index = Math.max(
    0,
    shots.findIndex((shot) => shot.id === selectedId),
  );
  return { shot: shots[index] ?? null, previous: shots[index - 1] ?? null };
}

/** Shot count and total seconds of an episode. */
export function boardSummary(shots: readonly { duration_s: number }[]): { count: number; secs: number } {
  return { count: shots.length, secs: shots.reduce((sum, shot) => sum + shot.duration_s, 0) };
}

/** A shot whose newest generation task is still active may still be charged for it and get its take. */
export function isGenerating(lastTaskStatus: string | null | undefined): boolean {
  return isActive(lastTaskStatus);
}

export interface ShotProgress {
  take_count: number;
  selected_take_id: string | null;
  last_task_status: string | null;
}

export type ShotStatusKey = 'generating' | 'done' | 'review' | 'none';

export const SHOT_STATUS_COLOUR: Record<ShotStatusKey, 'accent' | 'ok' | 'info' | 'gray'> = {
  generating: 'accent',
  done: 'ok',
  review: 'info',
  none: 'gray',
};

/** Generating while a task runs; else done with a chosen take, review with takes, none without. */
export function shotStatus(shot: ShotProgress): ShotStatusKey {
  if (isGenerating(shot.last_task_status)) return 'generating';
  if (shot.take_count > 0) return shot.selected_take_id ? 'done' : 'review';
  return 'none';
}
