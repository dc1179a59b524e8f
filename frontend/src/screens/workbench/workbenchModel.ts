import type { Asset } from '../../bridge/api/asset';
import type { Episode } from '../../bridge/api/episode';

export interface WorkbenchCounts {
  character: number;
  scene: number;
  prop: number;
  episodes: number;
  shots: number;
}

/** The tiles' numbers; voices count nowhere and a list not loaded counts as empty. */
export function workbenchCounts(assets: readonly Pick<Asset, 'kind'>[] = [], episodes: readonly Partial<Episode>[] = []): WorkbenchCounts {
  const ofKind = (kind: string) => assets.filter((asset) => asset.kind === kind).length;
  return {
    character: ofKind('character'),
    scene: ofKind('scene'),
    prop: ofKind('prop'),
    episodes: episodes.length,
    shots: episodes.reduce((sum, episode) => sum + (typeof episode.shot_count === 'number' ? episode.shot_count : 0), 0),
  };
}
