import { describe, expect, it } from 'vitest';
import { base64ToBytes, hasImageExtension, headBytes, readImageInfo, rejectImage, uploadSize } from './imageCheck';

const bytes = (...parts: (number[] | string)[]) =>
  new Uint8Array(parts.flatMap((part) => (typeof part === 'string' ? [...part].map((c) => c.charCodeAt(0)) : part)));
const be32 = (n: number) => [(n >>> 24) & 255, (n >>> 16) & 255, (n >>> 8) & 255, n & 255];
const le16 = (n: number) => [n & 255, (n >>> 8) & 255];
const le24 = (n: number) => [n & 255, (n >>> 8) & 255, (n >>> 16) & 255];

const png = (w: number, h: number) =>
  bytes([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a], be32(13), 'IHDR', be32(w), be32(h), [8, 6, 0, 0, 0]);
/** SOI, an APP1 block of the given length (EXIF), then a baseline frame header. */
const jpeg = (w: number, h: number, exif = 16) =>
  bytes([0xff, 0xd8, 0xff, 0xe1, exif >> 8, exif & 255], new Array(exif - 2).fill(0), [
    0xff,
    0xc0,
    0,
    17,
    8,
    h >> 8,
    h & 255,
    w >> 8,
    w & 255,
    3,
  ]);
const riff = (chunk: string, body: number[]) => bytes('RIFF', [0, 0, 0, 0], 'WEBP', chunk, [0, 0, 0, 0], body);
const vp8 = (w: number, h: number) => riff('VP8 ', [0, 0, 0, 0x9d, 0x01, 0x2a, ...le16(w), ...le16(h)]);
const vp8x = (w: number, h: number) => riff('VP8X', [0, 0, 0, 0, ...le24(w - 1), ...le24(h - 1)]);
function vp8l(w: number, h: number) {
  const bits = (w - 1) | ((h - 1) << 14);
  return riff('VP8L', [0x2f, bits & 255, (bits >>> 8) & 255, (bits >>> 16) & 255, (bits >>> 24) & 255, 0, 0, 0, 0, 0, 0, 0]);
}

describe('image type and size from the first bytes', () => {
  it.each([
    ['PNG', png(640, 480), { mime: 'image/png', width: 640, height: 480 }],
    ['JPEG behind a large EXIF block', jpeg(1920, 1080, 40000), { mime: 'image/jpeg', width: 1920, height: 1080 }],
    ['lossy WebP', vp8(300, 200), { mime: 'image/webp', width: 300, height: 200 }],
    ['lossless WebP', vp8l(1025, 77), { mime: 'image/webp', width: 1025, height: 77 }],
    ['extended WebP', vp8x(20000, 3), { mime: 'image/webp', width: 20000, height: 3 }],
    ['GIF', bytes('GIF89a', [1, 0, 1, 0, 0, 0, 0]), null],
    ['an empty file', bytes(), null],
    ['a PNG cut inside its header', png(10, 10).slice(0, 20), null],
    ['a PNG claiming no width', png(0, 10), null],
    ['text named .png', bytes('hello, not an image at all'), null],
  ])('%s', (_name, file, expected) => {
    expect(readImageInfo(file)).toEqual(expected);
  });

  it('reads the header of base64 text, also when only its head is decoded', () => {
    const big = jpeg(1200, 900, 60000);
    const base64 = btoa(String.fromCharCode(...big));
    expect(readImageInfo(headBytes(base64))).toEqual({ mime: 'image/jpeg', width: 1200, height: 900 });
    expect(base64ToBytes(base64)).toEqual(big);
  });
});

describe('which images are refused', () => {
  it.each([
    ['none', null, 'unsupported'],
    ['an ordinary photo', { mime: 'image/jpeg' as const, width: 4032, height: 3024 }, null],
    ['8000 × 8000', { mime: 'image/png' as const, width: 8000, height: 8000 }, null],
    ['20000 × 20000', { mime: 'image/png' as const, width: 20000, height: 20000 }, 'tooLarge'],
    ['a thin strip longer than any side may be', { mime: 'image/png' as const, width: 16385, height: 10 }, 'tooLarge'],
  ])('%s', (_name, info, expected) => {
    expect(rejectImage(info)).toBe(expected);
  });
});

describe('upload size', () => {
  it.each([
    [4096, 2000, { width: 4096, height: 2000 }],
    [8000, 4000, { width: 4096, height: 2048 }],
    [3000, 9000, { width: 1365, height: 4096 }],
    [10000, 1, { width: 4096, height: 1 }],
  ])('%i × %i', (w, h, expected) => {
    expect(uploadSize(w, h)).toEqual(expected);
  });
});

describe('accepted extensions', () => {
  it.each([
    ['/p/a.png', true],
    ['/p/A.PNG', true],
    ['/p/b.JpEg', true],
    ['/p/c.webp', true],
    ['/p/d.gif', false],
    ['/p/png', false],
  ])('%s', (path, expected) => {
    expect(hasImageExtension(path)).toBe(expected);
  });
});
