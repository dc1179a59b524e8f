// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { clip, track } from './testClips';
import {
  addedTrackIdx,
  addTrack,
  deleteTrack,
  idxAbove,
  idxBelow,
  toggleTrackLock,
  toggleTrackMute,
  trackHasClips,
  trackOfKind,
} from './trackModel';

const tracksOf = (...idx: number[]) => idx.map((i) => track(i));

describe('track numbering', () => {
  it.each([
    ['no track', [], 0, 0, -1],
    ['only −1', [-1], 1, 0, -2],
    ['−2 and −1', [-2, -1], 2, 0, -3],
    ['0', [0], 1, 1, -1],
    ['gaps above', [0, 3], 4, 4, -1],
    ['all positive', [2, 5], 6, 6, -1],
  ])('%s: added %s, above %s, below %s', (_, idx, added, above, below) => {
    const tracks = tracksOf(...idx);
    expect(addedTrackIdx(tracks)).toBe(added);
    expect(idxAbove(tracks)).toBe(above);
    expect(idxBelow(tracks)).toBe(below);
  });

  it('appends an unlocked, unmuted video track', () => {
    expect(addTrack(tracksOf(0)).at(-1)).toEqual({ idx: 1, kind: 'video', locked: 0, muted: 0 });
  });

  it('finds the first track of a kind, else adds one above all', () => {
    const tracks = [track(0), track(1, 'text'), track(2, 'text')];
    expect(trackOfKind(tracks, 'text')).toEqual({ tracks, idx: 1 });
    const added = trackOfKind(tracks, 'mosaic');
    expect(added.idx).toBe(3);
    expect(added.tracks.at(-1)).toEqual({ idx: 3, kind: 'mosaic', locked: 0, muted: 0 });
  });
});

describe('track operations', () => {
  const tracks = tracksOf(0, 1);
  const clips = [clip('a', 0, 0, 1), clip('b', 1, 0, 1), clip('c', 0, 2, 1)];

  it('flips lock and mute of one track', () => {
    expect(toggleTrackLock(tracks, 1).map((t) => t.locked)).toEqual([0, 1]);
    expect(toggleTrackLock(toggleTrackLock(tracks, 1), 1)[1].locked).toBe(0);
    expect(toggleTrackMute(tracks, 0).map((t) => t.muted)).toEqual([1, 0]);
  });

  it('deletes a track with its clips', () => {
    expect(trackHasClips(clips, 0)).toBe(true);
    expect(trackHasClips(clips, 5)).toBe(false);
    const after = deleteTrack({ clips, tracks }, 0);
    expect(after.tracks.map((t) => t.idx)).toEqual([1]);
    expect(after.clips.map((c) => c.id)).toEqual(['b']);
  });
});
