import { describe, expect, it } from 'vitest';
import { cardGradient, displayImage, parseExtra, shownAge, typedAge, withSuggestion } from './assetModel';

describe('asset extra', () => {
  it.each([
    ['an object', '{"gender":"女"}', { gender: '女' }],
    ['null', null, {}],
    ['empty text', '', {}],
    ['not JSON', 'oops', {}],
    ['a list', '[1]', {}],
  ])('%s', (_name, text, expected) => {
    expect(parseExtra(text)).toEqual(expected);
  });
});

describe('shown age', () => {
  it.each([
    [{ age: 29 }, 29],
    [{ age: '29 years' }, 29],
    [{ age: 0 }, undefined],
    [{ age: -3 }, undefined],
    [{ age: 'old' }, undefined],
    [{}, undefined],
  ])('%j', (extra, age) => {
    expect(shownAge(extra)).toBe(age);
  });
});

describe('typed age', () => {
  it.each([
    ['29', { kind: 'valid', value: 29 }],
    [' 0 ', { kind: 'valid', value: 0 }],
    ['200', { kind: 'valid', value: 200 }],
    ['201', { kind: 'invalid' }],
    ['250', { kind: 'invalid' }],
    ['-1', { kind: 'invalid' }],
    ['-5', { kind: 'invalid' }],
    ['2.5', { kind: 'invalid' }],
    ['29.5', { kind: 'invalid' }],
    ['1e2', { kind: 'invalid' }],
    ['', { kind: 'empty' }],
    ['  ', { kind: 'empty' }],
  ])('%j', (text, age) => {
    expect(typedAge(text)).toEqual(age);
  });
});

describe('display image', () => {
  const ref = (path: string, primary = false) => ({ path, sha256: '', view: null, primary });
  it.each([
    ['the avatar first', '{"avatar":"https://x/av.png"}', [ref('a', true)], 'https://x/av.png'],
    ['else the primary image', null, [ref('a'), ref('b', true)], 'b'],
    ['else the first image', '{}', [ref('a'), ref('b')], 'a'],
    ['else none', 'oops', [], undefined],
  ])('%s', (_name, extra, refs, expected) => {
    expect(displayImage({ extra, ref_images: JSON.stringify(refs) })).toBe(expected);
  });

  it('reads an unparsable reference list as empty', () => {
    expect(displayImage({ extra: null, ref_images: 'nope' })).toBeUndefined();
  });
});

describe('card gradient', () => {
  it('is the same for the same id, and hue 0 for an empty one', () => {
    expect(cardGradient('a1')).toBe(cardGradient('a1'));
    // 'a' = 97, then 97 × 31 + '1' (49) = 3056, and 3056 mod 360 = 176.
    expect(cardGradient('a1')).toBe('linear-gradient(135deg, hsl(176 18% 24%), hsl(216 16% 14%))');
    expect(cardGradient('')).toBe('linear-gradient(135deg, hsl(0 18% 24%), hsl(40 16% 14%))');
  });
});

describe('AI suggestion', () => {
  it.each([
    ['replaces both texts', { desc_prompt: 'D', persona_prompt: 'P' }, { desc: 'D', persona: 'P' }],
    ['keeps the persona when none came back', { desc_prompt: 'D' }, { desc: 'D', persona: 'old' }],
    ['keeps the persona when an empty one came back', { desc_prompt: 'D', persona_prompt: '' }, { desc: 'D', persona: 'old' }],
  ])('%s', (_name, reply, expected) => {
    expect(withSuggestion({ desc: 'old', persona: 'old' }, reply)).toEqual(expected);
  });
});
