// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { placeClip, snapThreshold, snapTime, trackEdges } from './snapModel';
import { clip } from './testClips';

describe('snapThreshold', () => {
  it.each([
    [40, 0.2],
    [160, 0.05],
    [12, 2 / 3],
  ])('at zoom %s it is %s s', (zoom, expected) => {
    expect(snapThreshold(zoom)).toBeCloseTo(expected, 9);
  });
});

describe('snapTime', () => {
  const edges = [3, 5, 5.5];
  it.each([
    ['near 0', 0.25, 0],
    ['near an edge', 4.75, 5],
    ['nearest of two in reach', 5.375, 5.5],
    ['equal distances: the earlier candidate', 5.25, 5],
    ['exactly at the threshold stays', 3.5, 3.5],
    ['out of reach stays', 1.5, 1.5],
  ])('%s', (_, t, expected) => {
    expect(snapTime(t, edges, 0, 16)).toBe(expected); // 0.5 s at zoom 16
  });

  it.each([
    ['the playhead', 6.8, 7, 7],
    ['the playhead before an edge as near', 4.75, 4.5, 4.5],
    ['past the last edge', 9.25, 20, 9],
    ['before the first edge', 1.75, 20, 2],
  ])('reaches %s', (_, t, playhead, expected) => {
    expect(snapTime(t, [2, 5, 8, 9], playhead, 16)).toBe(expected);
  });

  it('gathers the other clips’ starts and ends in ascending order', () => {
    expect(trackEdges([clip('b', 0, 8, 1), clip('a', 0, 2, 3), clip('c', 0, 4, 0.5)])).toEqual([2, 4, 4.5, 5, 8, 9]);
  });
});

describe('placeClip', () => {
  const busy = [clip('x', 0, 5, 3)];
  it.each([
    ['overlap ahead: after the clip', busy, 6, 3, 8],
    ['overlap behind: before it when room', busy, 4, 3, 2],
    ['never below 0', busy, -3, 3, 0],
    ['free track keeps the desired start', [], 7.5, 3, 7.5],
    ['a gap shorter than the clip is skipped', [clip('a', 0, 0, 2), clip('b', 0, 3, 2), clip('c', 0, 10, 2)], 2.5, 2, 5],
    ['equal distance: the earlier place', [clip('a', 0, 2, 2)], 2, 2, 0],
    ['a gap exactly the length fits', [clip('a', 0, 0, 2), clip('b', 0, 5, 2)], 2.5, 3, 2],
    ['overlapping clips on the track', [clip('a', 0, 0, 4), clip('b', 0, 1, 1), clip('c', 0, 6, 1)], 3, 2, 4],
  ])('%s', (_, others, desired, length, expected) => {
    expect(placeClip(others, desired, length)).toBeCloseTo(expected, 9);
  });
});
