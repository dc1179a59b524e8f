import type { Asset } from '../../bridge/api/asset';
import type { Episode } from '../../bridge/api/episode';
import { isDamaged, readableRows, type ListRow } from '../../bridge/api/listRow';

export interface WorkbenchCounts {
  character: number;
  scene: number;
  prop: number;
  episodes: number;
  shots: number;
  /** Assets and episodes stored but unreadable: in no count above, since what they are is unknown. */
  unreadable: number;
}

/** The tiles' numbers; voices count nowhere and a list not loaded counts as empty. */
export function workbenchCounts(
  assetRows: readonly ListRow<Pick<Asset, 'kind'>>[] = [],
  episodeRows: readonly ListRow<Partial<Episode>>[] = [],
): WorkbenchCounts {
  const assets = readableRows(assetRows);
  const episodes = readableRows(episodeRows);
  const ofKind = (kind: string) => assets.filter((asset) => asset.kind === kind).length;
  return {
    character: ofKind('character'),
    scene: ofKind('scene'),
    prop: ofKind('prop'),
    episodes: episodes.length,
    shots: episodes.reduce((sum, episode) => sum + (typeof episode.shot_count === 'number' ? episode.shot_count : 0), 0),
    unreadable: [...assetRows, ...episodeRows].filter((row) => isDamaged(row)).length,
  };
}
