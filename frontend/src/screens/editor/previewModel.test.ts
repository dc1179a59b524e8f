// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { clipAtTime, nextAfter, overlaysAt, playheadFromVideo, playStart, reachedClipEnd, videoTimeAt } from './previewModel';
import { clip, overlay } from './testClips';

const none = new Set<number>();

describe('clipAtTime', () => {
  const clips = [
    clip('low', 0, 0, 10),
    clip('high', 2, 4, 2),
    clip('high-late', 2, 5, 3),
    clip('locked-top', 5, 0, 20),
    clip('music', 3, 0, 20, { kind: 'audio' }),
    overlay('sub', 'subtitle', 4, 0, 20),
  ];
  const locked = new Set([5]);

  it.each([
    ['the only picture there', 1, 'low'],
    ['the highest track', 4.5, 'high'],
    ['on one track, the latest start', 5.5, 'high-late'],
    ['a clip ends before its end time', 8, 'low'],
    ['nothing after the pictures', 12, undefined],
  ])('%s', (_, t, expected) => {
    expect(clipAtTime(clips, locked, t)?.id).toBe(expected);
  });

  it('never shows a picture on a locked track', () => {
    expect(clipAtTime(clips, none, 1)?.id).toBe('locked-top');
    expect(clipAtTime(clips, locked, 15)).toBeUndefined();
  });
});

describe('playStart', () => {
  const clips = [clip('a', 0, 2, 3), clip('b', 0, 8, 2), clip('music', -1, 0, 15, { kind: 'audio' })];
  // The timeline lasts 15 s (the music).
  it.each([
    ['a picture under the playhead: from the playhead', 3, 3],
    ['before the first picture: from its start', 0.5, 2],
    ['in a gap: from the next picture', 6, 8],
    ['after the last picture: from the first', 12, 2],
    ['within 0.05 s of the end: from 0, or the first picture', 14.97, 2],
  ])('%s', (_, playhead, expected) => {
    expect(playStart(clips, none, playhead, 15)).toBe(expected);
  });

  it('does not play without a picture the preview can show', () => {
    expect(playStart([clip('music', 0, 0, 5, { kind: 'audio' })], none, 0, 5)).toBeUndefined();
    expect(playStart(clips, new Set([0]), 0, 15)).toBeUndefined();
  });
});

describe('advancing at a clip’s end', () => {
  const a = clip('a', 0, 0, 4, { in_s: 1, out_s: 5, src_duration: 9 });

  it.each([
    ['the picture right after', [a, clip('b', 0, 4, 2)], 4],
    ['the next picture across a gap', [a, clip('b', 0, 7, 2)], 7],
    ['one starting just before the end', [a, clip('b', 1, 3.97, 2)], 3.97],
    ['none left: playback ends', [a, overlay('t', 'text', 1, 6, 2)], undefined],
    ['not a picture on a locked track', [a, clip('b', 3, 6, 2)], undefined],
  ])('%s', (_, clips, expected) => {
    expect(nextAfter(clips, new Set([3]), a)).toBe(expected);
  });

  it('maps between the video’s time and the timeline', () => {
    expect(playheadFromVideo(a, 3)).toBe(2);
    expect(videoTimeAt(a, 2)).toBe(3);
    expect(reachedClipEnd(a, 4.96)).toBe(false);
    expect(reachedClipEnd(a, 4.97)).toBe(true);
  });
});

describe('overlaysAt', () => {
  it('shows one subtitle (highest track, then latest start) and every text and mosaic in list order', () => {
    const clips = [
      overlay('sub-low', 'subtitle', 1, 0, 5),
      overlay('sub-high', 'subtitle', 3, 0, 5),
      overlay('sub-high-late', 'subtitle', 3, 1, 5),
      overlay('text-2', 'text', 4, 1, 2),
      overlay('mosaic', 'mosaic', 0, 0, 2),
      overlay('text-1', 'text', 2, 0, 3),
      overlay('text-later', 'text', 2, 4, 3),
    ];
    const shown = overlaysAt(clips, 1.5);
    expect(shown.subtitle?.id).toBe('sub-high-late');
    expect(shown.texts.map((c) => c.id)).toEqual(['text-2', 'text-1']);
    expect(shown.mosaics.map((c) => c.id)).toEqual(['mosaic']);
    expect(overlaysAt(clips, 10)).toEqual({ subtitle: undefined, texts: [], mosaics: [] });
  });
});
