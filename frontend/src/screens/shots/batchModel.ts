import { isGenerating } from './shotBoardModel';

/**
 * Generating a whole episode: which shots, at what cost. A shot whose last task may still
 * deliver (queued, submitted, polling) is left out, so no shot is paid for twice.
 */

interface BatchShot {
  take_count: number;
  last_task_status: string | null;
}

export function batchCandidates<S extends BatchShot>(shots: readonly S[]): S[] {
  return shots.filter((shot) => shot.take_count === 0 && !isGenerating(shot.last_task_status));
}

/**
 * Why a batch has nothing to queue: every shot has a take, or the shots without one are still
 * generating (and are left out so that nothing is paid twice).
 */
export function nothingToQueue(shots: readonly BatchShot[]): 'allGenerated' | 'stillGenerating' {
  return shots.some((shot) => shot.take_count === 0 && isGenerating(shot.last_task_status)) ? 'stillGenerating' : 'allGenerated';
}

/** An ai_estimate reply as far as it was read; null when the call failed. */
export type EstimateReply = { credits?: unknown; balance?: unknown } | null;

export type BatchPlan =
  | { kind: 'insufficient'; balance: number }
  /** credits is null when any estimate is missing: the cost shows as unknown (shots.costUnknown), never 0. */
  | { kind: 'confirm'; count: number; credits: number | null; minutes: number };

const amount = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) ? value : null);

/** What to ask, given one estimate per candidate (in candidate order). */
export function planBatch(estimates: readonly EstimateReply[]): BatchPlan {
  const credits = estimates.map((reply) => amount(reply?.credits));
  const known = credits.reduce<number>((sum, value) => sum + (value ?? 0), 0);
  const balance = estimates.map((reply) => (reply ? amount(reply.balance) : null)).find((value) => value !== null) ?? 0;
  if (known > 0 && balance < known) return { kind: 'insufficient', balance };
  return {
    kind: 'confirm',
    count: estimates.length,
    credits: credits.includes(null) ? null : known,
    minutes: Math.max(1, Math.ceil(estimates.length * 1.5)),
  };
}
