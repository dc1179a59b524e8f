import type { ReviewResult } from '../../bridge/api/ai';

const SEVERITY_COLOUR: Record<string, string> = { high: '#f0616d', medium: '#e8a33d', low: '#4d9bf5' };

/** The dot colour of an issue; a severity the model made up reads as "low". */
export function severityColour(severity: string): string {
  return SEVERITY_COLOUR[severity] ?? SEVERITY_COLOUR.low;
}

/** A revision is offered only where there is something to apply and a reason to apply it. */
export function canApplyRevision(result: ReviewResult | undefined, hasApply: boolean): boolean {
  return hasApply && result !== undefined && result.revised.trim() !== '' && result.issues.length > 0;
}
