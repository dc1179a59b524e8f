// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
  canDetachAudio,
  closeGap,
  detachAudio,
  duplicateClip,
  rippleDelete,
  setClipVolume,
  splitClip,
  toggleClipMute,
} from './clipOpsModel';
import { clip, overlay, starts, track } from './testClips';

const NOW = 1700000000000;
const none = new Set<number>();

describe('splitClip', () => {
  // 4 s shown from a 10 s source: in 2, out 6, at 10 s on the timeline.
  const clips = [clip('x', 1, 0, 1), clip('a', 0, 10, 4, { in_s: 2, out_s: 6, src_duration: 10, transition: 'fade' })];

  it('cuts at the playhead; the second part is selected and starts with a cut', () => {
    const split = splitClip(clips, none, 'a', 11.5, NOW)!;
    expect(split.clips.map((c) => c.id)).toEqual(['x', 'a', `a-r${NOW}`]);
    expect(split.selected).toBe(`a-r${NOW}`);
    const [, first, second] = split.clips;
    expect(first).toMatchObject({ start_s: 10, in_s: 2, out_s: 3.5, transition: 'fade' });
    expect(second).toMatchObject({ start_s: 11.5, in_s: 3.5, out_s: 6, transition: 'none', track: 0 });
  });

  it('keeps an open out point open on the second part', () => {
    const open = [clip('a', 0, 0, 5, { out_s: null, src_duration: 5 })];
    expect(splitClip(open, none, 'a', 2, NOW)!.clips[1].out_s).toBeNull();
  });

  it.each([
    ['0.1 s after the start', 10.1],
    ['0.1 s before the end', 13.9],
    ['outside the clip', 20],
  ])('does nothing with the playhead %s', (_, playhead) => {
    expect(splitClip(clips, none, 'a', playhead, NOW)).toBeNull();
  });

  it('does nothing on a locked track', () => {
    expect(splitClip(clips, new Set([0]), 'a', 11.5, NOW)).toBeNull();
  });
});

describe('duplicateClip', () => {
  it('places a picture copy at the free place nearest the source’s end', () => {
    const clips = [clip('a', 0, 0, 3, { transition: 'fade' }), clip('b', 0, 4, 2)];
    const dup = duplicateClip(clips, 'a', NOW)!;
    const copy = dup.clips[2];
    expect(dup.selected).toBe(`a-copy${NOW}`);
    expect(copy).toMatchObject({ id: `a-copy${NOW}`, start_s: 6, transition: 'none', track: 0, out_s: 3 });
  });

  it('puts a copy of another kind right at the end, over what lies there', () => {
    const clips = [overlay('t', 'text', 2, 0, 3), overlay('u', 'text', 2, 3, 3)];
    expect(duplicateClip(clips, 't', NOW)!.clips[2].start_s).toBe(3);
  });
});

describe('rippleDelete', () => {
  // A 4 s clip at 10 s: overlays within 9.95 to 14.05 go with it; clips from 13.95 on move 4 s left.
  const clips = [
    clip('before', 0, 0, 10),
    clip('gone', 0, 10, 4),
    clip('after', 0, 14, 2),
    overlay('sub-in', 'subtitle', 2, 9.95, 4.1),
    overlay('sub-over', 'subtitle', 2, 9.9, 2),
    overlay('text-late', 'text', 3, 13.95, 1),
    clip('music', -1, 5, 20, { kind: 'audio' }),
    clip('other', 1, 16, 2),
  ];

  it('removes the clip and its overlays and pulls later clips left on every track', () => {
    expect(starts(rippleDelete(clips, none, 'gone'))).toEqual({
      before: 0,
      after: 10,
      'sub-over': 9.9,
      'text-late': 9.95,
      music: 5,
      other: 12,
    });
  });

  it('starts pulled clips at 0 at the earliest', () => {
    const early = [clip('gone', 0, 0, 4), clip('next', 1, 3.96, 1)];
    expect(starts(rippleDelete(early, none, 'gone'))).toEqual({ next: 0 });
  });

  it('leaves clips on locked tracks untouched', () => {
    const locked = new Set([2, 1]);
    const result = starts(rippleDelete(clips, locked, 'gone'));
    expect(result).toMatchObject({ 'sub-in': 9.95, 'sub-over': 9.9, other: 16, after: 10 });
  });

  it('still deletes a clip lying on a locked track itself', () => {
    expect(rippleDelete(clips, new Set([0]), 'gone').some((c) => c.id === 'gone')).toBe(false);
  });
});

describe('closeGap', () => {
  const clips = [clip('a', 0, 0, 4), clip('b', 0, 6, 2), clip('c', 1, 7, 1), clip('d', 1, 1, 1)];

  it('pulls the clip and everything starting with or after it left by the gap', () => {
    expect(starts(closeGap(clips, none, 'b'))).toEqual({ a: 0, b: 4, c: 5, d: 1 });
  });

  it('closes a gap to the track’s start', () => {
    expect(starts(closeGap([clip('a', 0, 3, 1)], none, 'a'))).toEqual({ a: 0 });
  });

  it('does nothing for a gap of at most 0.01 s', () => {
    const tight = [clip('a', 0, 0, 4), clip('b', 0, 4.01, 2)];
    expect(closeGap(tight, none, 'b')).toBe(tight);
  });

  it('leaves clips on locked tracks untouched, and a locked clip where it is', () => {
    expect(starts(closeGap(clips, new Set([1]), 'b'))).toEqual({ a: 0, b: 4, c: 7, d: 1 });
    expect(closeGap(clips, new Set([0]), 'b')).toBe(clips);
  });
});

describe('detachAudio', () => {
  const lists = { clips: [clip('a', 2, 0, 4, { volume: 0.8, transition: 'fade' })], tracks: [track(0), track(2)] };

  it('mutes the picture clip and moves its sound to a new audio track above all others', () => {
    const result = detachAudio(lists, 'a', NOW)!;
    expect(result.tracks.at(-1)).toEqual({ idx: 3, kind: 'audio', locked: 0, muted: 0 });
    expect(result.clips[0]).toMatchObject({ id: 'a', muted: 1, kind: 'av' });
    expect(result.clips[1]).toMatchObject({ id: `a-a${NOW}`, track: 3, kind: 'audio', muted: 0, volume: 0.8, transition: 'none' });
    expect(result.selected).toBe(`a-a${NOW}`);
  });

  it.each([
    ['a muted picture clip', clip('a', 0, 0, 4, { muted: 1 })],
    ['an audio clip', clip('a', 0, 0, 4, { kind: 'audio' })],
  ])('refuses %s', (_, c) => {
    expect(canDetachAudio(c)).toBe(false);
    expect(detachAudio({ clips: [c], tracks: [track(0)] }, 'a', NOW)).toBeNull();
  });
});

describe('mute and volume', () => {
  it('flips the mute and sets the gain from the slider’s percentage', () => {
    const clips = [clip('a', 0, 0, 1), clip('b', 0, 1, 1)];
    expect(toggleClipMute(clips, 'a')[0].muted).toBe(1);
    expect(toggleClipMute(toggleClipMute(clips, 'a'), 'a')[0].muted).toBe(0);
    expect(setClipVolume(clips, 'b', 150)[1].volume).toBe(1.5);
  });
});
