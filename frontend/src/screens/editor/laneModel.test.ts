import { describe, expect, it } from 'vitest';
import { clipLanes } from './laneModel';
import { clip, overlay } from './testClips';

describe('clip lanes', () => {
  it.each([
    ['clips one after another share one lane', [clip('a', 0, 0, 2), clip('b', 0, 2, 2)], { a: [0, 1], b: [0, 1] }],
    [
      'two texts at one playhead take two lanes',
      [overlay('t1', 'text', 3, 1, 3), overlay('t2', 'text', 3, 1, 3)],
      { t1: [0, 2], t2: [1, 2] },
    ],
    [
      'a clip goes back up once the lane is free',
      [clip('a', 0, 0, 3), clip('b', 0, 1, 4), clip('c', 0, 3, 1)],
      { a: [0, 2], b: [1, 2], c: [0, 2] },
    ],
    ['tracks have lanes of their own', [clip('a', 0, 0, 3), clip('b', 1, 1, 3)], { a: [0, 1], b: [0, 1] }],
  ])('%s', (_, clips, expected) => {
    const lanes = clipLanes(clips);
    const got = Object.fromEntries(clips.map((c) => [c.id, [lanes.get(c.id)?.lane, lanes.get(c.id)?.lanes]]));
    expect(got).toEqual(expected);
  });
});
