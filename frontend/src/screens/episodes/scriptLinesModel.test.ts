import { describe, expect, it } from 'vitest';
import { countLines, lineAt, lineStart, lineWindow, normalizeLineBreaks } from './scriptLinesModel';

describe('script lines', () => {
  it.each([
    ['a\r\nb\rc\nd', 'a\nb\nc\nd'],
    ['a\r\n\r\nb', 'a\n\nb'],
    ['a\n\rb', 'a\n\nb'],
    ['plain', 'plain'],
  ])('line breaks of %j become %j', (text, normal) => {
    expect(normalizeLineBreaks(text)).toBe(normal);
  });

  it.each<[string, number, number, number, string[]]>([
    ['', 0, 10, 1, ['']],
    ['a\n', 0, 10, 2, ['a', '']],
    ['0\n1\n2\n3\n4', 2, 2, 5, ['2', '3']],
    ['0\n1\n2', 2, 5, 3, ['2']],
    ['0\n1', 5, 5, 2, []],
  ])('%j from line %i, %i lines', (text, first, count, total, lines) => {
    expect(lineWindow(text, first, count)).toEqual({ total, lines });
    expect(countLines(text)).toBe(total);
  });

  it('finds where lines start and which line holds an offset', () => {
    const text = 'ab\n\ncd\n';
    expect([0, 1, 2, 3, 4, 9].map((line) => lineStart(text, line))).toEqual([0, 3, 4, 7, 7, 7]);
    expect([0, 2, 3, 4, 6, 7].map((offset) => lineAt(text, offset))).toEqual([0, 0, 1, 2, 2, 3]);
  });
});
