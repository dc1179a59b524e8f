import { productionCode } from '../shared/productionCode';

/** Rules of a shot's generation: its duration and cost, and its takes. */

export const DEFAULT_DURATION_LIMIT = 15;
export const MIN_DURATION = 5;

const units = (text: string) => text.replace(/\s/g, '').length;

/**
 * A duration that leaves the dialogue time to be spoken (3.5 characters a second and a beat),
 * or, without dialogue, time for the action; between MIN_DURATION and the model's limit.
 */
export function estimateShotDuration(dialogue: string, action: string, limit = DEFAULT_DURATION_LIMIT): number {
  const d = units(dialogue);
  const pad = d === 0 ? Math.min(6, 3 + units(action) / 20) : 1.5;
  return Math.min(limit, Math.max(MIN_DURATION, Math.ceil(d / 3.5 + pad)));
}

interface VideoModel {
  id: string;
  is_default?: boolean;
  max_duration_s?: number;
}

/**
 * The longest shot the chosen video model makes: the model named by the model_video setting,
 * else the default one; DEFAULT_DURATION_LIMIT while either answer is missing or says nothing.
 */
export function durationLimit(settings: { model_video?: string } | undefined, models: { video?: VideoModel[] } | undefined): number {
  if (!settings || !Array.isArray(models?.video)) return DEFAULT_DURATION_LIMIT;
  const wanted = settings.model_video ?? '';
  const model = models.video.find((m) => m.id === wanted) ?? models.video.find((m) => m.is_default);
  const max = model?.max_duration_s;
  return typeof max === 'number' && max > 0 ? max : DEFAULT_DURATION_LIMIT;
}

/** The credit figure of an ai_estimate reply (null until one has arrived) and whether it falls short. */
export function creditEstimate(reply: { credits?: unknown; sufficient?: unknown; balance?: unknown } | undefined): {
  credits: number | null;
  insufficient: boolean;
  balance: number | null;
} {
  const number = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) ? value : null);
  return { credits: number(reply?.credits), insufficient: reply?.sufficient === false, balance: number(reply?.balance) };
}

/** Takes come newest first; the oldest is take 1. */
export function takeNumber(count: number, index: number): number {
  return count - index;
}

export function takeFileName(shotNo: number, take: number): string {
  return `${productionCode('C', shotNo)}_take${take}.mp4`;
}

/** The take whose last frame starts the next shot: the newest ".mp4" take, else the newest take. */
export function continuationTake<T extends { file_path: string }>(takes: readonly T[]): T | null {
  return takes.find((take) => take.file_path.endsWith('.mp4')) ?? takes[0] ?? null;
}
