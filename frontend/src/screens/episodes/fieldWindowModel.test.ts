import { describe, expect, it } from 'vitest';
import { EDGE_LINES, planWindow, sliceWindow, WINDOW_LINES, windowAround, type FieldWindow } from './fieldWindowModel';

const win = (start: number, end: number, total: number): FieldWindow => ({ start, end, total, from: 0, to: 0 });

describe('the field’s window of lines', () => {
  it.each<[string, number, number, number, { start: number; end: number }]>([
    ['the whole of a short script', 0, 0, 50, { start: 0, end: 50 }],
    ['centred on a line', 5000, 5000, 20_000, { start: 5000 - WINDOW_LINES / 2, end: 5000 + WINDOW_LINES / 2 }],
    ['held at the start', 10, 10, 20_000, { start: 0, end: WINDOW_LINES }],
    ['held at the end', 19_990, 19_990, 20_000, { start: 20_000 - WINDOW_LINES, end: 20_000 }],
    ['widened for a long span', 1000, 1999, 20_000, { start: 1000 - EDGE_LINES, end: 2000 + EDGE_LINES }],
  ])('is %s', (_name, first, last, total, range) => {
    expect(windowAround(first, last, total)).toEqual(range);
  });

  const current = win(1000, 1000 + WINDOW_LINES, 20_000);
  it.each<[string, FieldWindow, number, number, boolean, { start: number; end: number } | null]>([
    ['stays while the lines are well inside', current, 1100, 1130, false, null],
    ['moves when the view nears its end', current, 1170, 1199, false, windowAround(1170, 1199, 20_000)],
    ['moves when the caret nears its start', current, 1010, 1010, false, windowAround(1010, 1010, 20_000)],
    ['stays at the start of the script however close', win(0, WINDOW_LINES, 20_000), 0, 0, false, null],
    ['stays at the end of the script however close', win(19_800, 20_000, 20_000), 19_999, 19_999, false, null],
    ['grows, keeping a selection whole', current, 1190, 1190, true, { start: 1000, end: windowAround(1190, 1190, 20_000).end }],
    ['shrinks back once a selection is gone', win(0, 20_000, 20_000), 5000, 5000, false, windowAround(5000, 5000, 20_000)],
    ['keeps growing while a selection spans', win(0, 20_000, 20_000), 5000, 5000, true, null],
  ])('%s', (_name, from, first, last, keep, planned) => {
    expect(planWindow(from, first, last, keep)).toEqual(planned);
  });

  it('finds where its lines lie in the text', () => {
    const text = 'l0\nl1\nl2\nl3';
    expect(sliceWindow(text, 4, { start: 1, end: 3 })).toEqual({ start: 1, end: 3, total: 4, from: 3, to: 8 });
    expect(text.slice(3, 8)).toBe('l1\nl2');
    expect(sliceWindow(text, 4, { start: 2, end: 4 })).toMatchObject({ from: 6, to: text.length });
  });
});
