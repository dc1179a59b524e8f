import { describe, expect, it } from 'vitest';
import { PASSAGE_CHARS } from '../../lib/boundedText';
import { previewSegments, promptToCopy, referenceSummary, segmentClass } from './promptPreviewModel';

const composed = { text: '电影感，林夏跑向站台', ref_images: [{}, {}, {}, {}], ref_limit: 4, truncated: ['周屿', '旧站台'] };

describe('prompt preview', () => {
  it.each([
    ['style', 'text-info'],
    ['scene', 'text-info'],
    ['character', 'text-accent'],
    ['prop', 'text-prop'],
    ['action', 'text-t1'],
    ['dialogue', 'text-accent-hi'],
    ['negative', 'text-err'],
    ['camera', 'text-t2'],
  ])('draws %s segments as %s', (kind, cls) => {
    expect(segmentClass(kind)).toBe(cls);
  });

  it('counts reference images and names the assets cut off', () => {
    expect(referenceSummary(composed)).toEqual({ n: 4, limit: 4, truncated: '周屿、旧站台' });
    expect(referenceSummary({ ...composed, ref_images: [], ref_limit: 6, truncated: [] })).toEqual({ n: 0, limit: 6, truncated: '' });
    expect(referenceSummary(undefined)).toEqual({ n: 0, limit: 4, truncated: '' });
  });

  it('copies the override while there is one', () => {
    expect(promptToCopy('手动提示词', composed)).toBe('手动提示词');
    expect(promptToCopy('', composed)).toBe('');
    expect(promptToCopy(null, composed)).toBe(composed.text);
    expect(promptToCopy(null, undefined)).toBe('');
  });

  const long = '雪'.repeat(PASSAGE_CHARS + 1);
  const short = { kind: 'style', text: '电影感' };
  it.each([
    ['short segments, as they are', [short], false, [short.text], false],
    ['a segment of exactly the limit, whole', [{ kind: 'action', text: long.slice(1) }], false, [long.slice(1)], false],
    [
      'a long segment, cut and marked; the short one whole',
      [short, { kind: 'action', text: long }],
      false,
      [short.text, `${long.slice(1)}…`],
      true,
    ],
    ['every segment whole when asked', [short, { kind: 'action', text: long }], true, [short.text, long], true],
  ])('draws %s', (_what, segments, whole, texts, cut) => {
    const preview = previewSegments(segments, whole);
    expect(preview.shown.map((segment) => segment.text)).toEqual(texts);
    expect(preview.shown.map((segment) => segment.kind)).toEqual(segments.map((segment) => segment.kind));
    expect(preview.cut).toBe(cut);
  });
});
