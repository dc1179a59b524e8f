import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { byKey, otherKeys } from 'virtual:field-limits';
import { readFieldLimits } from '../vite-plugins/fieldLimits';
import { charCount, limitOf } from '../src/bridge/fieldLimits';

// The tests run in the front end's folder, beside the native sources.
const native = (file: string) => readFileSync(join(process.cwd(), '../src/core', file), 'utf8');

describe('field limits read from the native table', () => {
  it('names every key of the native table, and gives other keys the name limit', () => {
    const entries = native('field_limits.cpp').match(/KeyLimit\{"\w+", k\w+\}/g) ?? [];
    expect(Object.keys(byKey)).toHaveLength(entries.length);
    expect(Object.values(byKey).every((limit) => Number.isSafeInteger(limit) && limit > 0)).toBe(true);
    expect(limitOf('no_such_key')).toBe(otherKeys);
    // Keys the page measures against: a script may be far longer than an action, a name shorter.
    expect(limitOf('script')).toBeGreaterThan(limitOf('action_prompt'));
    expect(limitOf('action_prompt')).toBeGreaterThan(limitOf('title'));
  });

  it.each([
    [
      'a constant the reader cannot evaluate',
      'constexpr size_t kNameChars = 500;\nconstexpr size_t kTextChars = 5 * 10;',
      'KeyLimit{"note", kTextChars},',
    ],
    ['a table without entries', 'constexpr size_t kNameChars = 500;', 'constexpr std::array kLimits = {};'],
  ])('refuses to build from %s', (_name, header, source) => {
    expect(() => readFieldLimits(header, source)).toThrow(/field limits/);
  });

  it.each([
    ['ASCII', 'title', 5],
    ['Chinese', '林夏上了夜车', 6],
    ['a character outside the basic plane counts once', '🎬ab', 3],
    ['empty', '', 0],
  ])('counts %s as the native side does', (_name, text, count) => {
    expect(charCount(text)).toBe(count);
  });
});
