// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { clip, overlay, track } from './testClips';
import {
  clipBlock,
  clipsInView,
  clipStrip,
  contentWidth,
  framePaths,
  keptRange,
  formatClock,
  rulerTicks,
  timelineLength,
  tracksInDisplayOrder,
  visibleLength,
  visibleRange,
  zoomIn,
  zoomOut,
} from './timelineModel';

describe('visibleLength', () => {
  it.each([
    ['out point set', { in_s: 1, out_s: 4, src_duration: 10 }, 3],
    ['open out point runs to the source end', { in_s: 2, out_s: null, src_duration: 10 }, 8],
    ['never below 0.1 s', { in_s: 5, out_s: 5, src_duration: 10 }, 0.1],
    ['out before in', { in_s: 5, out_s: 2, src_duration: 10 }, 0.1],
    ['unknown source length', { in_s: 0, out_s: null, src_duration: 0 }, 0.1],
  ])('%s', (_, fields, expected) => {
    expect(visibleLength(clip('a', 0, 0, 1, fields))).toBeCloseTo(expected, 9);
  });
});

describe('timelineLength', () => {
  it.each([
    ['no clips', [], 1],
    ['short clips', [clip('a', 0, 0, 0.4)], 1],
    ['the latest end on any track', [clip('a', 0, 0, 4), clip('b', -1, 2, 9), overlay('t', 'text', 1, 3, 2)], 11],
  ])('%s', (_, clips, expected) => {
    expect(timelineLength(clips)).toBe(expected);
  });
});

describe('formatClock', () => {
  it.each([
    [0, '00:00'],
    [9.99, '00:09'],
    [61.5, '01:01'],
    [3599, '59:59'],
    [3600, '60:00'],
    [6000, '100:00'],
    [-3, '00:00'],
    [Number.NaN, '00:00'],
  ])('%s s → %s', (t, expected) => {
    expect(formatClock(t)).toBe(expected);
  });
});

describe('zoom', () => {
  it.each([
    [40, 52, 28],
    [150, 160, 138],
    [20, 32, 12],
    [12, 24, 12],
    [160, 160, 148],
  ])('from %s: in %s, out %s', (zoom, zoomedIn, zoomedOut) => {
    expect(zoomIn(zoom)).toBe(zoomedIn);
    expect(zoomOut(zoom)).toBe(zoomedOut);
  });
});

describe('track area geometry', () => {
  it('orders tracks highest idx first', () => {
    expect(tracksInDisplayOrder([track(0), track(2), track(-1)]).map((t) => t.idx)).toEqual([2, 0, -1]);
  });

  it('widens the content with the timeline but never below 600 px', () => {
    expect(contentWidth(5, 40)).toBe(600);
    expect(contentWidth(100, 40)).toBe(4200);
  });

  it.each([
    ['four past the end where the rows reach', 12, 10, 7, '00:30'],
    ['none past the rows of a short timeline', 7, 40, 3, '00:10'],
    ['none past the rows at the default zoom', 12, 40, 4, '00:15'],
    ['as far as the rows reach', 12, 20, 6, '00:25'],
  ])('draws a tick every 5 s, %s', (_, length, zoom, count, last) => {
    const ticks = rulerTicks(length, zoom);
    expect(ticks).toHaveLength(count);
    expect(ticks[1]).toEqual({ at: 5, label: '00:05' });
    expect(ticks.at(-1)?.label).toBe(last);
  });

  it('keeps a block at least 20 px wide', () => {
    expect(clipBlock(clip('a', 0, 2, 3), 40)).toEqual({ left: 80, width: 120 });
    expect(clipBlock(clip('a', 0, 2, 0.1), 40).width).toBe(20);
  });

  it('draws only the clips near the scrolled view, by track in list order', () => {
    // A view 800 px wide scrolled 4,092 px, its content 92 px in, at 40 px/s: 100 s to 120 s, ±15 s.
    const range = visibleRange(4092, 800, 92, 40);
    expect(range).toEqual({ from: 85, to: 135 });
    const clips = [
      clip('before', 0, 70, 14.9),
      clip('reaching-in', 0, 80, 5.5),
      clip('inside', 1, 110, 2),
      clip('after', 0, 135.5, 2),
      clip('second-on-0', 0, 130, 5),
    ];
    const drawn = clipsInView(clips, range);
    expect([...drawn.entries()].map(([t, list]) => [t, list.map((c) => c.id)])).toEqual([
      [0, ['reaching-in', 'second-on-0']],
      [1, ['inside']],
    ]);
    expect(visibleRange(0, 800, 92, 40).from).toBe(0);
  });
});

describe('keptRange', () => {
  const drawn = { from: 10, to: 70 };
  it.each([
    ['zoomed in: the drawn range still covers, kept', { from: 17, to: 63 }, drawn],
    ['zoomed far in: more than twice as long, given up', { from: 30, to: 50 }, { from: 30, to: 50 }],
    ['scrolled past its end', { from: 20, to: 80 }, { from: 20, to: 80 }],
    ['zoomed out beyond it', { from: 0, to: 90 }, { from: 0, to: 90 }],
  ])('%s', (_, needed, expected) => {
    expect(keptRange(drawn, needed)).toEqual(expected);
  });
});

describe('framePaths', () => {
  it('lists each picture clip’s file once, and no sound or overlay', () => {
    const drawn = new Map([
      [0, [clip('a', 0, 0, 2), clip('b', 0, 2, 2, { file_path: 'upload/a.mp4' }), clip('c', 0, 4, 2, { file_path: '' })]],
      [1, [clip('m', 1, 0, 9, { kind: 'audio' }), overlay('s', 'subtitle', 1, 0, 1), clip('d', 1, 3, 1)]],
    ]);
    expect(framePaths(drawn)).toEqual(['upload/a.mp4', 'upload/d.mp4']);
  });
});

describe('clipStrip', () => {
  it.each([
    ['length only', clip('a', 0, 0, 4), '4.0s'],
    ['changed volume', clip('a', 0, 0, 4.25, { volume: 1.5 }), '4.3s · 150%'],
    ['muted clip hides the volume', clip('a', 0, 0, 4, { volume: 0.5, muted: 1 }), '4.0s'],
    ['audio clip hides the volume', clip('a', 0, 0, 4, { volume: 0.5, kind: 'audio' }), '4.0s'],
    ['mosaic', overlay('m', 'mosaic', 0, 0, 3), '3.0s'],
    ['subtitle shows its words instead', overlay('s', 'subtitle', 0, 0, 3), null],
    ['text shows its words instead', overlay('t', 'text', 0, 0, 3), null],
  ])('%s', (_, c, expected) => {
    expect(clipStrip(c)).toBe(expected);
  });
});
