import { describe, expect, it } from 'vitest';
import { mainImage, pngName } from './refModel';

const entry = (path: string, primary = false) => ({ path, sha256: '', view: null, primary });

describe('main reference image', () => {
  it.each([
    ['none in an empty list', [], undefined],
    ['the primary entry', [entry('a'), entry('b', true)], 'b'],
    ['the first entry when none is primary', [entry('a'), entry('b')], 'a'],
  ])('%s', (_name, list, expected) => {
    expect(mainImage(list)?.path).toBe(expected);
  });
});

describe('name of a re-encoded upload', () => {
  it.each([
    ['/home/u/Photos/big.JPG', 'big.png'],
    ['/tmp/a.b.webp', 'a.b.png'],
    ['/tmp/.hidden', '.hidden.png'],
    ['C:\\pics\\x.jpeg', 'x.png'],
  ])('%s', (path, expected) => {
    expect(pngName(path)).toBe(expected);
  });
});
