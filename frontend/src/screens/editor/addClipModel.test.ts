// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { addImportedMusic, addImportedVideo, addMosaicClip, addTextClip } from './addClipModel';
import { parseMosaicParams, parseTextParams } from './overlayParamsModel';
import { clip, overlay, track } from './testClips';

const NOW = 1700000000000;

describe('addImportedVideo', () => {
  it.each([
    [
      'after the last clip of the lowest picture track',
      [clip('a', 1, 0, 4), clip('b', 0, 0, 3), overlay('s', 'subtitle', 0, 2, 6)],
      [track(0), track(1)],
      0,
      8,
    ],
    [
      'on the first video track when there is no picture clip',
      [clip('m', -1, 0, 30, { kind: 'audio' })],
      [track(-1, 'audio'), track(2), track(3)],
      2,
      0,
    ],
    ['on track 0 without a video track', [], [track(5, 'audio')], 0, 0],
  ])('%s', (_, clips, tracks, expectedTrack, expectedStart) => {
    const added = addImportedVideo({ clips, tracks }, { file_path: 'p/upload/v.mp4', duration: 7.25 }, NOW);
    expect(added.selected).toBe(`vid-${NOW}`);
    expect(added.tracks).toBe(tracks);
    expect(added.clips.at(-1)).toEqual(clip(`vid-${NOW}`, expectedTrack, expectedStart, 7.25, { file_path: 'p/upload/v.mp4', pos_y: 0.5 }));
  });

  it.each([0, 0.1])('makes a 5 s clip of a probed duration of %s', (duration) => {
    const added = addImportedVideo({ clips: [], tracks: [track(0)] }, { file_path: 'v.mp4', duration }, NOW);
    expect(added.clips[0]).toMatchObject({ src_duration: 5, out_s: 5 });
  });
});

describe('addImportedMusic', () => {
  it('gives each import a track of its own below all others, from 0 s', () => {
    const first = addImportedMusic({ clips: [clip('a', 0, 3, 4)], tracks: [track(0)] }, { file_path: 'm.mp3', duration: 0 }, NOW);
    const second = addImportedMusic(first, { file_path: 'n.mp3', duration: 62.5 }, NOW);
    expect(second.tracks.map((t) => [t.idx, t.kind])).toEqual([
      [0, 'video'],
      [-1, 'audio'],
      [-2, 'audio'],
    ]);
    expect(second.clips.slice(1).map((c) => [c.id, c.kind, c.track, c.start_s, c.out_s])).toEqual([
      [`bgm-${NOW}`, 'audio', -1, 0, 10],
      [`bgm-${NOW}-2`, 'audio', -2, 0, 62.5],
    ]);
  });
});

describe('text and mosaic clips', () => {
  const tenSeconds = { clips: [clip('a', 0, 0, 10)], tracks: [track(0)] };

  it.each([
    ['at playhead 0: 3 s from 0', 0, 0, 3],
    ['near the end: pulled back to leave 1 s', 9.5, 9, 1],
    ['past the end: from the last second', 30, 9, 1],
    ['two seconds before the end', 8, 8, 2],
  ])('%s', (_, playhead, start, length) => {
    const added = addTextClip(tenSeconds, 'Text', playhead, NOW);
    expect(added.clips.at(-1)).toMatchObject({ start_s: start, in_s: 0, out_s: length, kind: 'text', src_duration: 0, file_path: '' });
  });

  it('adds a text track above all once, then stacks texts on it', () => {
    const first = addTextClip(tenSeconds, '文字', 0, NOW);
    const second = addTextClip(first, '文字', 0, NOW);
    expect(second.tracks).toEqual([track(0), { idx: 1, kind: 'text', locked: 0, muted: 0 }]);
    expect(second.clips.slice(1).map((c) => [c.id, c.track, c.start_s])).toEqual([
      [`text-${NOW}`, 1, 0],
      [`text-${NOW}-2`, 1, 0],
    ]);
    expect(parseTextParams(second.clips[1].text)).toEqual({ content: '文字', size: 0.06, color: '#ffffff', font: 'pingfang' });
    expect(second.selected).toBe(`text-${NOW}-2`);
  });

  it('makes a mosaic with the default box on a mosaic track', () => {
    const added = addMosaicClip({ ...tenSeconds, tracks: [track(0), track(4, 'mosaic')] }, 2, NOW);
    expect(added.clips.at(-1)).toMatchObject({ id: `mosaic-${NOW}`, track: 4, kind: 'mosaic', pos_x: 0.5, pos_y: 0.5 });
    expect(parseMosaicParams(added.clips.at(-1)!.text)).toEqual({ shape: 'rect', w: 0.3, h: 0.3, strength: 0.12, style: 'pixel' });
  });
});
