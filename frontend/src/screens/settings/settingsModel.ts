import type { AiModel, VideoModel } from '../../bridge/api/settings';

export const FALLBACK_RESOLUTIONS = ['480p', '720p', '1080p'] as const;
/** The resolution taken as chosen while the settings are not loaded. */
export const DEFAULT_RESOLUTION = '720p';
/** The reference-image limit stored for a video model that names none. */
export const DEFAULT_REF_LIMIT = 9;

/** A model shows as chosen when the setting names it, or, with no setting, when it is the default. */
export function isChosenModel(model: AiModel, setting: string | undefined): boolean {
  return setting ? setting === model.id : model.is_default;
}

/** The stored video model while the list still has it, else the list's default; none without a list. */
export function currentVideoModel(models: readonly VideoModel[] | undefined, setting: string | undefined): VideoModel | undefined {
  if (!models) return undefined;
  return models.find((model) => model.id === setting) ?? models.find((model) => model.is_default);
}

export function resolutionChoices(model: VideoModel | undefined): readonly string[] {
  return model?.resolutions?.length ? model.resolutions : FALLBACK_RESOLUTIONS;
}

/** "4k" reads "4K". */
export function resolutionLabel(choice: string): string {
  return choice.replace('k', 'K');
}

/** The "video_ref_limit" value that goes with choosing a video model. */
export function refLimitOf(model: VideoModel): string {
  return String(model.max_ref_images ?? DEFAULT_REF_LIMIT);
}

export type RatingColor = 'ok' | 'warn' | 'err';

export interface ConnectionRating {
  key: 'settings.connSmooth' | 'settings.connGood' | 'settings.connBusy';
  color: RatingColor;
}

export const CONGESTED: ConnectionRating = { key: 'settings.connBusy', color: 'err' };

/** A healthy answer rated by how long it took. */
export function rateLatency(ms: number): ConnectionRating {
  if (ms < 500) return { key: 'settings.connSmooth', color: 'ok' };
  if (ms < 1500) return { key: 'settings.connGood', color: 'warn' };
  return CONGESTED;
}
