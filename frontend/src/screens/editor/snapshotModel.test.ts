// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { canSave, isDirty, NO_SNAPSHOT, takeSnapshot } from './snapshotModel';
import { clip, track } from './testClips';

const loaded = { clips: [clip('a', 0, 0, 2)], tracks: [track(0)] };

describe('dirty state', () => {
  const snapshot = takeSnapshot(loaded);

  it.each([
    ['nothing loaded yet', NO_SNAPSHOT, { clips: [], tracks: [] }, false],
    ['as loaded', snapshot, loaded, false],
    ['equal records made anew', snapshot, { clips: [clip('a', 0, 0, 2)], tracks: [track(0)] }, false],
    ['a moved clip', snapshot, { clips: [clip('a', 0, 1, 2)], tracks: [track(0)] }, true],
    ['an out point opened', snapshot, { clips: [clip('a', 0, 0, 2, { out_s: null })], tracks: [track(0)] }, true],
    ['a locked track', snapshot, { clips: loaded.clips, tracks: [track(0, 'video', 1)] }, true],
    [
      'clips in another order',
      takeSnapshot({ clips: [clip('a', 0, 0, 2), clip('b', 0, 2, 1)], tracks: [] }),
      { clips: [clip('b', 0, 2, 1), clip('a', 0, 0, 2)], tracks: [] },
      true,
    ],
    ['every clip deleted', snapshot, { clips: [], tracks: [track(0)] }, true],
  ])('%s', (_, snap, lists, dirty) => {
    expect(isDirty(snap, lists)).toBe(dirty);
  });

  it('is not changed by later edits of the lists it was taken from', () => {
    const clips = [clip('a', 0, 0, 2)];
    const snap = takeSnapshot({ clips, tracks: [] });
    clips.push(clip('b', 0, 3, 1));
    expect(isDirty(snap, { clips, tracks: [] })).toBe(true);
  });
});

describe('canSave', () => {
  const empty = { clips: [], tracks: [track(0)] };
  it.each([
    ['clips, not busy', false, loaded, false, true],
    ['busy', true, loaded, true, false],
    ['nothing loaded and nothing changed', false, empty, false, false],
    ['the last clip deleted: its deletion must be stored', false, empty, true, true],
  ])('%s', (_, busy, lists, dirty, expected) => {
    expect(canSave(busy, lists, dirty)).toBe(expected);
  });
});
