import { describe, expect, it } from 'vitest';
import { coverGradient, coverHue, coverTag, packageFileName } from './homeModel';

describe('cover gradient', () => {
  it.each([
    ['', 0],
    ['a', 97],
    ['ab', 225],
    // One code unit per code point: the emoji counts by its high surrogate only.
    ['😀', 0xd83d % 360],
  ])('hue of %j is %i', (text, hue) => {
    expect(coverHue(text)).toBe(hue);
  });

  it('runs from the hue to the hue 40 degrees on, wrapping at 360', () => {
    expect(coverGradient('ab')).toBe('linear-gradient(180deg, hsl(225 22% 21%), hsl(265 24% 11%))');
    expect(coverGradient('zz')).toMatch(/hsl\(\d+ 24% 11%\)\)$/);
    const [from, to] = [...coverGradient('zzzz').matchAll(/hsl\((\d+)/g)].map((m) => Number(m[1]));
    expect(to).toBe((from + 40) % 360);
  });
});

describe('cover tag', () => {
  it.each([
    [{ aspect_ratio: '9:16', genre: '悬疑' }, '9:16 · 悬疑'],
    [{ aspect_ratio: '16:9', genre: null }, '16:9'],
    [{ aspect_ratio: '1:1', genre: '' }, '1:1'],
  ])('%j → %s', (project, tag) => {
    expect(coverTag(project)).toBe(tag);
  });
});

describe('package file name', () => {
  it.each([
    ['夜航西站', '夜航西站.vmpkg'],
    ['a/b\\c', 'a_b_c.vmpkg'],
    ['   ', 'project.vmpkg'],
  ])('%j → %s', (title, name) => {
    expect(packageFileName(title)).toBe(name);
  });
});
