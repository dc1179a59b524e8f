import { describe, expect, it } from 'vitest';
import { columnCount, gridRows } from './gridModel';

describe('grid', () => {
  it.each([
    [0, 1],
    [299, 1],
    [615, 1],
    [616, 2],
    [1247, 3],
    [1248, 4],
    [1280, 4],
    [2000, 6],
  ])('%i px hold %i columns of at least 300 px with 16 px gaps', (width, columns) => {
    expect(columnCount(width)).toBe(columns);
  });

  it.each([
    [[], 3, []],
    [[1, 2, 3, 4, 5], 2, [[1, 2], [3, 4], [5]]],
    [[1, 2, 3], 3, [[1, 2, 3]]],
  ])('%j in rows of %i', (items, columns, rows) => {
    expect(gridRows(items, columns)).toEqual(rows);
  });
});
