// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { EditClip } from '../../bridge/types';
import { clip, overlay, starts } from './testClips';
import { countAv, setTransition, transitionForAll, transitionMarkers } from './transitionModel';

describe('transitionMarkers', () => {
  it('marks every picture clip with an earlier picture clip on its track', () => {
    const clips = [
      clip('b', 0, 5, 2),
      clip('a', 0, 0, 5),
      clip('solo', 1, 3, 2),
      clip('music', 2, 0, 2, { kind: 'audio' }),
      clip('after-music', 2, 4, 2),
      overlay('t', 'text', 0, 9, 1),
    ];
    expect([...transitionMarkers(clips)]).toEqual(['b']);
  });
});

describe('setTransition', () => {
  const clips = [clip('a', 0, 0, 4), clip('b', 0, 6, 2), clip('c', 0, 8.04, 2)];

  it.each([
    ['a transition pulls a clip 2 s after the previous one back to its end', 'b', 'fade', 4],
    ['none never moves it', 'b', 'none', 6],
    ['a gap up to 0.05 s stays', 'c', 'dissolve', 8.04],
    ['the first clip has nothing to join', 'a', 'fade', 0],
  ])('%s', (_, id, transition, start) => {
    const changed = setTransition(clips, id, transition).find((c) => c.id === id)!;
    expect(changed.transition).toBe(transition);
    expect(changed.start_s).toBeCloseTo(start, 9);
  });

  it('joins to the clip before it of any kind', () => {
    const mixed = [clip('a', 0, 0, 2), clip('s', 0, 2, 3, { kind: 'audio' }), clip('b', 0, 7, 2)];
    expect(setTransition(mixed, 'b', 'zoomin')[2].start_s).toBe(5);
  });

  // b [6, 9), showing its source from 3 s, is pulled back to 4; a [0, 4) and c [12, 14) stay.
  const cut = [clip('a', 0, 0, 4), clip('b', 0, 6, 3, { in_s: 3, out_s: 6 }), clip('c', 0, 12, 2)];
  const soundOfB = (start: number, inS: number, length: number) =>
    clip('o', 3, start, length, { kind: 'audio', file_path: 'upload/b.mp4', in_s: inS, out_s: inS + length });
  it.each([
    ['a J-cut: b’s sound from inside a moves with b', [soundOfB(3.5, 0.5, 5.5)], { o: 1.5 }],
    ['an L-cut: b’s sound running past its end moves with b', [soundOfB(6, 3, 4.5)], { o: 4 }],
    ['a subtitle crossing from b into the gap moves with b', [overlay('o', 'subtitle', 5, 8, 2)], { o: 6 }],
    ['a subtitle over c stays', [overlay('o', 'subtitle', 5, 12.5, 1)], { o: 12.5 }],
    ['music under every picture stays', [clip('o', 3, 0, 14, { kind: 'audio' })], { o: 0 }],
    [
      'a cutaway over b and a subtitle over the cutaway move with b',
      [clip('up', 1, 6.5, 1), overlay('o', 'subtitle', 5, 6.6, 0.5)],
      { up: 4.5, o: 4.6 },
    ],
  ])('%s', (_, placed: EditClip[], expected: Record<string, number>) => {
    expect(starts(setTransition([...cut, ...placed], 'b', 'fade'))).toEqual({ a: 0, b: 4, c: 12, ...expected });
  });
});

describe('transitionForAll', () => {
  const clips = [
    clip('a2', 0, 10, 2),
    clip('a1', 0, 0, 4, { transition: 'slideleft' }),
    clip('a3', 0, 20, 2),
    clip('b1', 1, 3, 2),
    clip('b2', 1, 5.03, 2),
    overlay('t', 'text', 0, 30, 1),
  ];

  it('gives every picture clip but each track’s first the transition and closes the gaps in a chain', () => {
    const result = transitionForAll(clips, 'fade');
    expect(starts(result)).toEqual({ a1: 0, a2: 4, a3: 6, b1: 3, b2: 5.03, t: 30 });
    expect(result.map((c) => c.transition)).toEqual(['fade', 'slideleft', 'fade', 'none', 'fade', 'none']);
  });

  it('moves nothing for none', () => {
    const result = transitionForAll(clips, 'none');
    expect(starts(result)).toEqual(starts(clips));
    expect(result[1].transition).toBe('slideleft');
  });

  // Pictures a1 [0, 4), a2 [10, 12) and a3 [20, 22) on track 0 close up to 0, 4 and 6; "top" on
  // track 2, its track's only picture, lies over a2 and moves with it to 4.5.
  const pictures = [clip('a1', 0, 0, 4), clip('a2', 0, 10, 2), clip('a3', 0, 20, 2), clip('top', 2, 10.5, 1)];
  it.each([
    ['a subtitle within a moved picture moves with it', overlay('o', 'subtitle', 5, 10.2, 1), 4.2],
    ['a text as long as the moved picture moves with it', overlay('o', 'text', 5, 20, 2), 6],
    ['a mosaic ending a hair past the picture (stored rounding) moves', overlay('o', 'mosaic', 5, 11.5, 0.5004), 5.5],
    ['a mosaic over a picture that stays, stays', overlay('o', 'mosaic', 5, 1, 2), 1],
    ['a text crossing the moved picture’s end moves with the picture it starts in', overlay('o', 'text', 5, 11, 3), 5],
    ['a subtitle starting on a cut moves with the picture after it', overlay('o', 'subtitle', 5, 20, 0.5), 6],
    ['a subtitle over the closed gap stays', overlay('o', 'subtitle', 5, 15, 1), 15],
    ['the picture shown on top decides: over the upper picture, it moves as that one', overlay('o', 'subtitle', 5, 10.6, 0.5), 4.6],
    ['a sound starting in a moved picture moves with it', clip('o', 3, 10, 2, { kind: 'audio' }), 4],
    ['music under several pictures stays', clip('o', 3, 0, 22, { kind: 'audio' }), 0],
  ])('%s', (_, placed, start) => {
    expect(starts(transitionForAll([...pictures, placed], 'dissolve'))).toEqual({ a1: 0, a2: 4, a3: 6, top: 4.5, o: start });
  });

  // a [0, 4) stays; b [6, 9) shows its source from 3 s and moves to 4; c [12, 14) moves to 7.
  // A detached sound of b plays b's file with the same source time at each timeline time.
  const cut = [clip('a', 0, 0, 4), clip('b', 0, 6, 3, { in_s: 3, out_s: 6 }), clip('c', 0, 12, 2)];
  const soundOf = (picture: string, start: number, inS: number, length: number, extra: Partial<EditClip> = {}) =>
    clip('o', 3, start, length, { kind: 'audio', file_path: `upload/${picture}.mp4`, in_s: inS, out_s: inS + length, ...extra });
  it.each([
    ['a J-cut: b’s sound from 2.5 s before its cut, inside a, moves with b', [soundOf('b', 3.5, 0.5, 5.5)], { o: 1.5 }],
    ['an L-cut: b’s sound running past its cut into the gap moves with b', [soundOf('b', 6, 3, 4.5)], { o: 4 }],
    ['an L-cut out of a picture that stays stays', [soundOf('a', 0, 0, 5.5)], { o: 0 }],
    ['a sound nudged out of step with b moves with the picture it starts in', [soundOf('b', 3.5, 0.7, 5)], { o: 3.5 }],
    ['a subtitle crossing the cut from b into c moves with b', [overlay('o', 'subtitle', 5, 8, 5)], { o: 6 }],
    [
      'an upper-track cutaway over c and a subtitle over it move with c, unjoined to the cutaway before it',
      [clip('up1', 1, 1, 1), clip('up2', 1, 12.5, 1), overlay('o', 'subtitle', 5, 12.8, 0.4)],
      { up1: 1, up2: 7.5, o: 7.8 },
    ],
    ['an upper-track picture over no lower one is joined as any other', [clip('up1', 1, 1, 1), clip('up2', 1, 16, 1)], { up1: 1, up2: 2 }],
  ])('%s', (_, placed: EditClip[], expected: Record<string, number>) => {
    const result = transitionForAll([...cut, ...placed], 'fade');
    expect(starts(result)).toEqual({ a: 0, b: 4, c: 7, ...expected });
    // Pictures placed over a lower one still take the transition, as every picture after its track's first.
    for (const c of result) if (c.kind === 'av' && !['a', 'up1'].includes(c.id)) expect(c.transition).toBe('fade');
  });

  it('keeps a tied sound on its picture’s lips: the same source time under every timeline time', () => {
    const jCut = soundOf('b', 3.5, 0.5, 5.5);
    const result = transitionForAll([...cut, jCut], 'fade');
    const [b, sound] = [result.find((c) => c.id === 'b')!, result.find((c) => c.id === 'o')!];
    expect(sound.start_s - sound.in_s).toBeCloseTo(b.start_s - b.in_s, 9);
  });

  it('counts picture clips', () => {
    expect(countAv(clips)).toBe(5);
  });
});
