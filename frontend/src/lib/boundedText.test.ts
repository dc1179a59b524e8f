import { describe, expect, it } from 'vitest';
import { boundedText, SUMMARY_CHARS } from './boundedText';

describe('boundedText', () => {
  it.each<[string, string | null, number, string]>([
    ['an empty text', '', 5, ''],
    ['no text at all', null, 5, ''],
    ['a text within the limit', 'abc', 5, 'abc'],
    ['a text of exactly the limit', 'abcde', 5, 'abcde'],
    ['a longer text, cut and marked', 'abcdefgh', 5, 'abcde…'],
    ['Chinese text, cut by characters', '列车在雪夜里穿过长桥', 4, '列车在雪…'],
    ['a pair of halves at the cut, kept whole by cutting before it', 'abcd😀xyz', 5, 'abcd…'],
    ['a pair of halves before the cut', 'abc😀xyz', 5, 'abc😀…'],
  ])('%s', (_what, text, limit, expected) => {
    expect(boundedText(text, limit)).toBe(expected);
  });

  it('keeps a megabyte to the summary length', () => {
    expect(boundedText('夜'.repeat(1_000_000))).toHaveLength(SUMMARY_CHARS + 1);
  });
});
