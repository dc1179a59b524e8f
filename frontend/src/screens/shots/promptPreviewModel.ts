/** What the prompt preview shows of a composed prompt. */
import { boundedText, PASSAGE_CHARS } from '../../lib/boundedText';

interface Composed {
  text: string;
  ref_images: readonly unknown[];
  ref_limit: number;
  truncated: readonly string[];
}

const SEGMENT_CLASS: Record<string, string> = {
  style: 'text-info',
  scene: 'text-info',
  character: 'text-accent',
  prop: 'text-prop',
  action: 'text-t1',
  dialogue: 'text-accent-hi',
  negative: 'text-err',
};

/** The colour of a segment by its kind; kinds this version does not know are drawn dim. */
export function segmentClass(kind: string): string {
  return SEGMENT_CLASS[kind] ?? 'text-t2';
}

export const DEFAULT_REF_LIMIT = 4;

/**
 * Reference images of the preview: n of limit, and the assets whose images did not fit, joined
 * as the warning names them. Before the preview arrives (or when it failed): 0 of 4.
 */
export function referenceSummary(composed: Composed | undefined): { n: number; limit: number; truncated: string } {
  return {
    n: composed?.ref_images.length ?? 0,
    limit: composed?.ref_limit ?? DEFAULT_REF_LIMIT,
    truncated: (composed?.truncated ?? []).join('、'),
  };
}

/** What Copy puts on the clipboard: the override while there is one, else the composed text. */
export function promptToCopy(override: string | null, composed: Composed | undefined): string {
  return override ?? composed?.text ?? '';
}

interface Segment {
  kind: string;
  text: string;
}

/** The segments as the preview draws them, each cut to its start unless `whole`, and whether any was cut. */
export function previewSegments<S extends Segment>(segments: readonly S[], whole: boolean): { shown: S[]; cut: boolean } {
  const cut = segments.some((segment) => segment.text.length > PASSAGE_CHARS);
  if (whole || !cut) return { shown: [...segments], cut };
  return { shown: segments.map((segment) => ({ ...segment, text: boundedText(segment.text, PASSAGE_CHARS) })), cut };
}
