// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { dragScene, dragShift, draggedClip, type DragMode, type DragView, pointerTime, rowAt, startDrag } from './dragModel';
import { clip, overlay, track } from './testClips';
import { lockedTracks, ROW_HEIGHT, RULER_HEIGHT, tracksInDisplayOrder } from './timelineModel';
import type { EditClip, EditTrack } from '../../bridge/types';

const ZOOM = 40; // snapping reaches 0.2 s

function view(tracks: EditTrack[], playhead = 0): DragView {
  return { zoom: ZOOM, playhead, contentTop: 0, rows: tracksInDisplayOrder(tracks), locked: lockedTracks(tracks) };
}

/** The dragged clip after the pointer moved by `seconds` (and to row `row` of the display). */
function drag(clips: EditClip[], tracks: EditTrack[], id: string, mode: DragMode, seconds: number, row = 0, playhead = 0) {
  const target = clips.find((c) => c.id === id)!;
  const record = startDrag(target, mode, 100, lockedTracks(tracks))!;
  const y = 24 + row * 40 + 20;
  return draggedClip(dragScene(clips, id)!, record, 100 + seconds * ZOOM, y, view(tracks, playhead));
}

describe('pointer geometry', () => {
  it.each([
    ['on the ruler picks the top row', 10, 0],
    ['first row', 30, 0],
    ['third row', RULER_HEIGHT + 2 * ROW_HEIGHT + 1, 2],
    ['far below picks the bottom row', 5000, 3],
  ])('%s', (_, y, expected) => {
    expect(rowAt(y, 0, 4)).toBe(expected);
  });

  it('reads the time under the pointer from the content edge, never below 0', () => {
    expect(pointerTime(300, 100, 40)).toBe(5);
    expect(pointerTime(50, 100, 40)).toBe(0);
  });

  it('starts no drag on a locked track', () => {
    expect(startDrag(clip('a', 1, 0, 2), 'move', 0, new Set([1]))).toBeNull();
    expect(startDrag(clip('a', 1, 0, 2, { in_s: 1, out_s: null, src_duration: 6 }), 'left', 7, new Set())).toEqual({
      clipId: 'a',
      mode: 'left',
      pointerX: 7,
      start: 0,
      inPoint: 1,
      outPoint: 6,
    });
  });
});

describe('the dragged block on screen', () => {
  const rows = tracksInDisplayOrder([track(0), track(1), track(2)]);
  it.each([
    ['moved along its row', clip('a', 1, 2, 3), clip('a', 1, 4.5, 3), { x: 100, y: 0, width: 120 }],
    ['moved two rows down', clip('a', 2, 2, 3), clip('a', 0, 1, 3), { x: -40, y: 2 * ROW_HEIGHT, width: 120 }],
    ['trimmed at its start', clip('a', 1, 2, 3), clip('a', 1, 3, 2), { x: 40, y: 0, width: 80 }],
    ['trimmed short stays grabbable', clip('a', 1, 2, 3), clip('a', 1, 2, 0.1), { x: 0, y: 0, width: 20 }],
  ])('%s', (_, drawn, moved, expected) => {
    expect(dragShift(drawn, moved, ZOOM, rows)).toEqual(expected);
  });
});

describe('move', () => {
  const tracks = [track(1), track(0), track(-1, 'audio')];
  const clips = [clip('a', 0, 0, 3), clip('b', 0, 10, 2), clip('c', 1, 4, 2)];

  it.each([
    ['plain move along the track', 'a', 2, 1, { track: 0, start: 2 }],
    ['the start snaps to another clip’s end', 'a', 11.9, 1, { track: 0, start: 12 }],
    ['the end snaps to the next clip’s start', 'a', 6.9, 1, { track: 0, start: 7 }],
    ['onto the track in the pointer’s row', 'a', 0, 0, { track: 1, start: 0 }],
    ['pushed past an occupied place', 'a', 4, 0, { track: 1, start: 6 }],
    ['never before 0', 'b', -20, 1, { track: 0, start: 3 }],
    ['far below the rows: bottom track', 'b', 0, 9, { track: -1, start: 10 }],
  ])('%s', (_, id, seconds, row, expected) => {
    const moved = drag(clips, tracks, id, 'move', seconds, row);
    expect(moved.track).toBe(expected.track);
    expect(moved.start_s).toBeCloseTo(expected.start, 9);
  });

  it('snaps to the playhead', () => {
    expect(drag(clips, tracks, 'a', 'move', 5.1, 1, 5).start_s).toBeCloseTo(5, 9);
  });

  it.each([
    ['the start’s smaller shift wins', 7, 10.15, 7],
    ['the end’s smaller shift wins', 6.8, 9.95, 6.95],
  ])('both edges in reach: %s', (_, previousEnd, nextStart, expected) => {
    const own = [clip('p', 0, 5, previousEnd - 5), clip('a', 0, 0, 3), clip('n', 0, nextStart, 1)];
    expect(drag(own, [track(0)], 'a', 'move', 6.9, 0).start_s).toBeCloseTo(expected, 9);
  });

  it('never puts a clip on a locked track: it stays on its own', () => {
    const locked = [track(1, 'video', 1), track(0)];
    const moved = drag(clips, locked, 'a', 'move', 2, 0);
    expect({ track: moved.track, start: moved.start_s }).toEqual({ track: 0, start: 2 });
  });

  it('has no drag for a clip that is gone', () => {
    expect(dragScene(clips.slice(1), 'a')).toBeNull();
  });
});

describe('right trim', () => {
  const tracks = [track(0)];
  it.each([
    ['stops at the source length', [clip('a', 0, 0, 4, { src_duration: 5 })], 3, 5],
    ['stops at the next clip', [clip('a', 0, 0, 4, { src_duration: 20 }), clip('n', 0, 6, 2)], 5, 6],
    ['keeps 0.2 s of source', [clip('a', 0, 0, 4)], -10, 0.2],
    ['a file-backed audio clip stops at its source', [clip('a', 0, 0, 4, { kind: 'audio', src_duration: 4.5 })], 3, 4.5],
    ['a text clip has no source limit', [overlay('a', 'text', 0, 0, 3)], 10, 13],
    ['a subtitle stops only at the next clip', [overlay('a', 'subtitle', 0, 0, 3), overlay('n', 'subtitle', 0, 8, 1)], 10, 8],
    ['an unknown source length bounds nothing', [clip('a', 0, 0, 4, { src_duration: 0 })], 2, 6],
    ['the end snaps to a clip edge', [clip('a', 0, 0, 4, { src_duration: 20 }), clip('n', 0, 7, 1)], 2.9, 7],
  ])('%s', (_, clips, seconds, expectedOut) => {
    const trimmed = drag(clips, tracks, 'a', 'right', seconds);
    expect(trimmed.out_s).toBeCloseTo(expectedOut, 9);
    expect(trimmed.start_s).toBe(0);
  });

  it('counts the out point from the in point', () => {
    const clips = [clip('a', 0, 10, 3, { in_s: 2, out_s: 5, src_duration: 9 })];
    expect(drag(clips, tracks, 'a', 'right', 1).out_s).toBeCloseTo(6, 9);
  });
});

describe('left trim', () => {
  const tracks = [track(0)];
  // A 4 s piece of a 10 s source: in 3, out 7, placed at 10 s (ends at 14 s).
  const piece = () => clip('a', 0, 10, 4, { in_s: 3, out_s: 7, src_duration: 10 });

  it.each([
    ['shortens from the start', [piece()], 1, { start: 11, in: 4 }],
    ['extends into the source', [piece()], -2, { start: 8, in: 1 }],
    ['never takes the in point below 0', [piece()], -8, { start: 7, in: 0 }],
    ['keeps 0.2 s of source', [piece()], 9, { start: 13.8, in: 6.8 }],
    ['stops at the previous clip’s end', [clip('p', 0, 0, 8.5), piece()], -3, { start: 8.5, in: 1.5 }],
    ['the start snaps to a clip edge', [clip('p', 0, 0, 8.1), piece()], -1.8, { start: 8.1, in: 1.1 }],
  ])('%s', (_, clips, seconds, expected) => {
    const trimmed = drag(clips, tracks, 'a', 'left', seconds);
    expect(trimmed.start_s).toBeCloseTo(expected.start, 9);
    expect(trimmed.in_s).toBeCloseTo(expected.in, 9);
    expect(trimmed.start_s + (trimmed.out_s! - trimmed.in_s)).toBeCloseTo(14, 9);
  });

  it('does not reach below 0 with a source shorter than 0.2 s', () => {
    const tiny = [clip('a', 0, 1, 0.1, { out_s: 0.1, src_duration: 0.1 })];
    expect(drag(tiny, tracks, 'a', 'left', -1).in_s).toBe(0);
  });
});
