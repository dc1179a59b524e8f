import { describe, expect, it } from 'vitest';
import {
  DEFAULT_MOSAIC_TEXT,
  fontFamily,
  parseMosaicParams,
  parseTextParams,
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
    ['plain words are the content', 'Hello {world', { ...TEXT_DEFAULTS, content: 'Hello {world' }],
    ['JSON that is not an object reads as words', '2024', { ...TEXT_DEFAULTS, content: '2024' }],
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
      '{"shape":"rect","w":0.5,"h":1.2,"strength":0.2,"style":"blur"}',
      { shape: 'rect', w: 0.5, h: 1.2, strength: 0.2, style: 'blur' },
    ],
    ['a circle’s height is its width', '{"shape":"circle","w":0.4,"h":0.9}', { ...MOSAIC_DEFAULTS, shape: 'circle', w: 0.4, h: 0.4 }],
    ['bounds', '{"w":0,"h":5,"strength":1}', { ...MOSAIC_DEFAULTS, w: 0.05, h: 1.8, strength: 0.4 }],
    ['lower bounds', '{"w":-1,"h":0,"strength":0}', { ...MOSAIC_DEFAULTS, w: 0.05, h: 0.05, strength: 0.03 }],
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
    expect(withTextParams('plain words', { size: 0.08 })).toBe('{"content":"plain words","size":0.08,"color":"#ffffff","font":"pingfang"}');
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
    ['a rectangle follows both axes; height counts in frame widths', rect, 0.7, 0.75, 9 / 16, { w: 0.4, h: 0.5 / (9 / 16) }],
    ['a circle takes only the width', { ...rect, shape: 'circle' as const }, 0.7, 0.75, 9 / 16, { w: 0.4 }],
    ['never below the smallest box', rect, 0.5, 0.5, 9 / 16, { w: 0.05, h: 0.05 }],
    ['the whole frame', rect, 1, 0, 9 / 16, { w: 1, h: 16 / 9 }],
    ['never taller than 1.8 frame widths', rect, 0, 1, 0.5, { w: 1, h: 1.8 }],
  ])('%s', (_, params, x, y, aspect, expected) => {
    const size = resizedMosaic(params, 0.5, 0.5, x, y, aspect);
    expect(Object.keys(size)).toEqual(Object.keys(expected));
    for (const [key, value] of Object.entries(expected)) expect(size[key as 'w']).toBeCloseTo(value, 9);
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
