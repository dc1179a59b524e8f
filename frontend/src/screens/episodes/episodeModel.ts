import type { Episode } from '../../bridge/types';
import { productionCode } from '../shared/productionCode';

/** Rules of the episode editor: labels, what a save sends, and the AI draft. */

export type EpisodeBadgeColour = 'gray' | 'accent' | 'ok';

const BADGE: Record<string, EpisodeBadgeColour> = { planning: 'gray', scripted: 'accent', generating: 'accent', done: 'ok' };

export function episodeBadgeColour(status: string): EpisodeBadgeColour {
  return BADGE[status] ?? 'gray';
}

type StoredEpisode = Pick<Episode, 'no' | 'title' | 'logline' | 'script' | 'recap' | 'status' | 'shot_count'>;

/** The texts the editor holds (null read as empty). */
export interface EpisodeTexts {
  title: string;
  logline: string;
  script: string;
  recap: string;
}

export function episodeTexts(episode: StoredEpisode): EpisodeTexts {
  return { title: episode.title ?? '', logline: episode.logline ?? '', script: episode.script ?? '', recap: episode.recap ?? '' };
}

/**
 * The status a save sends: "scripted" once a planned episode has a script. A save never moves
 * an episode that is already further ("generating", "done") back.
 */
export function savedStatus(script: string, storedStatus: string): 'scripted' | undefined {
  return storedStatus === 'planning' && script.trim() !== '' ? 'scripted' : undefined;
}

/** What a save sends: the texts the director changed, and the status the whole script earns. */
export function episodeSavePatch(changed: Partial<EpisodeTexts>, script: string, storedStatus: string) {
  const status = savedStatus(script, storedStatus);
  return status ? { ...changed, status } : { ...changed };
}

/** The instruction for a full draft: the story so far, when there is one. */
export function draftInstruction(storySoFar: string): string | undefined {
  const story = storySoFar.trim();
  return story ? `前情提要参考:\n${story}` : undefined;
}

/**
 * The texts a draft writes: its title and script where the model wrote them. The rest (and a
 * text the model left empty) is no part of the draft, so its write-back never sends it.
 */
export function draftedTexts(draft: { title: string; script: string }): Partial<Pick<EpisodeTexts, 'title' | 'script'>> {
  const written: Partial<Pick<EpisodeTexts, 'title' | 'script'>> = {};
  if (draft.title.trim()) written.title = draft.title.trim();
  if (draft.script.trim()) written.script = draft.script.trim();
  return written;
}

/** How a deletion names the episode: its title, else its code. */
export function episodeName(episode: Pick<StoredEpisode, 'no' | 'title'>): string {
  return episode.title || productionCode('E', episode.no);
}

/** The card's second line: the logline, else the shot count (" shots" is not translated). */
export function episodeCardNote(episode: Pick<StoredEpisode, 'logline' | 'shot_count'>): string {
  return episode.logline || `${episode.shot_count} shots`;
}

/** Names to mark in the script: character names and English names longer than one character. */
export function highlightNames(assets: readonly { kind: string; name: string; name_en: string | null }[]): string[] {
  return assets
    .filter((asset) => asset.kind === 'character')
    .flatMap((asset) => [asset.name, asset.name_en ?? ''])
    .filter((name) => name.trim().length > 1);
}

/** The episode the editor shows: the one the page holds, else the first, else none. */
export function chosenEpisode<E extends { id: string }>(episodes: readonly E[], heldId: string | null): E | undefined {
  return episodes.find((episode) => episode.id === heldId) ?? episodes[0];
}

/** Where a split leads: the shot board opened on the episode. */
export function shotBoardAddress(projectId: string, episodeId: string): string {
  return `/p/${projectId}/shots?ep=${encodeURIComponent(episodeId)}`;
}

export const ASSET_BAR_KINDS = ['character', 'scene', 'prop'] as const;

/** The asset bar's rows: the project's assets of each insertable kind, in list order. */
export function assetBarRows<A extends { kind: string }>(assets: readonly A[]) {
  return ASSET_BAR_KINDS.map((kind) => ({ kind, assets: assets.filter((asset) => asset.kind === kind) }));
}
