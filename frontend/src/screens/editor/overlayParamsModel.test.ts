// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
  DEFAULT_MOSAIC_TEXT,
  fontFamily,
  parseMosaicParams,
  parseTextParams,
  mosaicArea,
  pixelTile,
  resizedMosaic,
  withMosaicParams,
  withTextParams,
} from './overlayParamsModel';

const TEXT_DEFAULTS = { content: '', size: 0.06, color: '#ffffff', font: 'pingfang' };
const MOSAIC_DEFAULTS = { shape: 'rect', w: 0.3, h: 0.3, strength: 0.12, style: 'pixel' };

describe('parseTextParams', () => {
  it.each([
    ['empty text', '', TEXT_DEFAULTS],
    // The renderer draws nothing for a text that is not a JSON object; the preview agrees.
    ['plain words have no content', 'Hello {world', TEXT_DEFAULTS],
    ['JSON that is not an object has no content', '2024', TEXT_DEFAULTS],
    [
      'every member',
      '{"content":"A\\nB","size":0.1,"color":"red","font":"songti"}',
      { content: 'A\nB', size: 0.1, color: 'red', font: 'songti' },
    ],
    ['size clamped up', '{"size":0.001}', { ...TEXT_DEFAULTS, size: 0.02 }],
    ['size clamped down', '{"size":3}', { ...TEXT_DEFAULTS, size: 0.25 }],
    ['wrong types fall back', '{"content":5,"size":"big","color":"","font":"kaiti"}', TEXT_DEFAULTS],
  ])('%s', (_, text, expected) => {
    expect(parseTextParams(text)).toEqual(expected);
  });
});

describe('parseMosaicParams', () => {
  it.each([
    ['empty text', '', MOSAIC_DEFAULTS],
    ['not JSON', 'mosaic!', MOSAIC_DEFAULTS],
    [
      'every member',
      '{"shape":"rect","w":0.5,"h":0.9,"strength":0.2,"style":"blur"}',
      { shape: 'rect', w: 0.5, h: 0.9, strength: 0.2, style: 'blur' },
    ],
    ['a circle’s height is its width', '{"shape":"circle","w":0.4,"h":0.9}', { ...MOSAIC_DEFAULTS, shape: 'circle', w: 0.4, h: 0.4 }],
    // The renderer's bounds: both sides 0.02 to 1 of the frame.
    ['bounds', '{"w":0,"h":5,"strength":1}', { ...MOSAIC_DEFAULTS, w: 0.02, h: 1, strength: 0.4 }],
    ['lower bounds', '{"w":-1,"h":0.03,"strength":0}', { ...MOSAIC_DEFAULTS, w: 0.02, h: 0.03, strength: 0.03 }],
    ['unknown shape and style', '{"shape":"star","style":"swirl","w":1.5}', { ...MOSAIC_DEFAULTS, w: 1 }],
  ])('%s', (_, text, expected) => {
    expect(parseMosaicParams(text)).toEqual(expected);
  });
});

describe('writing parameters', () => {
  it('merges the change into what was read, in member order', () => {
    expect(withTextParams('{"font":"heiti","size":0.1,"extra":1}', { color: '#00ff00' })).toBe(
      '{"content":"","size":0.1,"color":"#00ff00","font":"heiti"}',
    );
    expect(withTextParams('plain words', { size: 0.08 })).toBe('{"content":"","size":0.08,"color":"#ffffff","font":"pingfang"}');
  });

  it('keeps a circle’s height equal to its width after every change', () => {
    const circle = withMosaicParams('{"w":0.3,"h":0.6}', { shape: 'circle' });
    expect(circle).toBe('{"shape":"circle","w":0.3,"h":0.3,"strength":0.12,"style":"pixel"}');
    expect(parseMosaicParams(withMosaicParams(circle, { w: 0.5 }))).toMatchObject({ w: 0.5, h: 0.5 });
  });

  it('writes the default mosaic', () => {
    expect(DEFAULT_MOSAIC_TEXT).toBe('{"shape":"rect","w":0.3,"h":0.3,"strength":0.12,"style":"pixel"}');
  });
});

describe('mosaic resize', () => {
  const rect = parseMosaicParams('');
  it.each([
    ['a rectangle follows both axes, each in its own frame side', rect, 0.7, 0.75, { w: 0.4, h: 0.5 }],
    ['a circle takes only the width', { ...rect, shape: 'circle' as const }, 0.7, 0.75, { w: 0.4 }],
    ['never below the smallest box', rect, 0.5, 0.5, { w: 0.05, h: 0.05 }],
    ['at most the whole frame', rect, 1, 0, { w: 1, h: 1 }],
  ])('%s', (_, params, x, y, expected) => {
    const size = resizedMosaic(params, 0.5, 0.5, x, y);
    expect(Object.keys(size)).toEqual(Object.keys(expected));
    for (const [key, value] of Object.entries(expected)) expect(size[key as 'w']).toBeCloseTo(value, 9);
  });
});

describe('mosaicArea', () => {
  // A 9:16 frame of 180 × 320, as the renderer cuts its box out of it.
  const area = (text: string, x: number, y: number) => mosaicArea(parseMosaicParams(text), x, y, 180, 320);
  it.each([
    ['the default box: 0.3 of each side around the position', '', 0.5, 0.5, { left: 63, top: 112, width: 54, height: 96, round: false }],
    ['a box by the right edge is moved inside, never cut', '{"w":0.5,"h":0.25}', 0.95, 0.5, { left: 90, top: 120, width: 90, height: 80 }],
    ['a box past the top starts at the top', '', 0.5, 0, { top: 0 }],
    [
      'a circle is the disc of the box’s smaller side, at its centre',
      '{"shape":"circle","w":0.5}',
      0.5,
      0.5,
      { left: 45, top: 115, width: 90, height: 90, round: true },
    ],
    ['a circle by the left edge keeps its disc inside', '{"shape":"circle","w":0.5}', 0, 0.5, { left: 0, top: 115, width: 90 }],
  ])('%s', (_, text, x, y, expected) => {
    const got = area(text, x, y);
    for (const [key, value] of Object.entries(expected)) {
      if (typeof value === 'number') expect(got[key as 'left']).toBeCloseTo(value, 9);
      else expect(got[key as 'round']).toBe(value);
    }
  });
});

describe('look', () => {
  it('draws unknown fonts with the first family', () => {
    expect(fontFamily('songti')).toContain('Songti SC');
    expect(fontFamily('kaiti')).toBe(fontFamily('pingfang'));
  });

  it.each([
    [0.03, 6],
    [0.12, 7],
    [0.4, 24],
    [1, 26],
  ])('pixel tile at strength %s is %s px', (strength, px) => {
    expect(pixelTile(strength)).toBe(px);
  });
});
