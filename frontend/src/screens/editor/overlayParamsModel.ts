// The parameters that text and mosaic clips keep as JSON in their text field. The readers never
// fail: a stored text that is not a JSON object falls back as described on each.

export const FONT_CHOICES = [
  { key: 'pingfang', label: '苹方', family: '"PingFang SC", "Hiragino Sans GB", sans-serif' },
  { key: 'heiti', label: '黑体', family: '"Heiti SC", "STHeiti", sans-serif' },
  { key: 'songti', label: '宋体', family: '"Songti SC", "STSong", serif' },
] as const;

export type FontKey = (typeof FONT_CHOICES)[number]['key'];

export interface TextParams {
  content: string;
  size: number;
  color: string;
  font: FontKey;
}

export type MosaicShape = 'rect' | 'circle';
export type MosaicStyle = 'pixel' | 'blur';

/** Mosaic box: w and h both count in frame widths, so a circle has h equal to w. */
export interface MosaicParams {
  shape: MosaicShape;
  w: number;
  h: number;
  strength: number;
  style: MosaicStyle;
}

type Members = Record<string, unknown>;

/** The stored object; null when the text holds something else (empty text reads as {}). */
function readObject(text: string): Members | null {
  if (text === '') return {};
  try {
    const value: unknown = JSON.parse(text);
    return value !== null && typeof value === 'object' && !Array.isArray(value) ? (value as Members) : null;
  } catch {
    return null;
  }
}

function clampedNumber(value: unknown, fallback: number, min: number, max: number): number {
  return typeof value === 'number' && Number.isFinite(value) ? Math.min(max, Math.max(min, value)) : fallback;
}

function isFontKey(value: unknown): value is FontKey {
  return FONT_CHOICES.some((f) => f.key === value);
}

function textParamsOf(m: Members): TextParams {
  return {
    content: typeof m.content === 'string' ? m.content : '',
    size: clampedNumber(m.size, 0.06, 0.02, 0.25),
    color: typeof m.color === 'string' && m.color !== '' ? m.color : '#ffffff',
    font: isFontKey(m.font) ? m.font : 'pingfang',
  };
}

function mosaicParamsOf(m: Members): MosaicParams {
  const shape: MosaicShape = m.shape === 'circle' ? 'circle' : 'rect';
  const w = clampedNumber(m.w, 0.3, 0.05, 1);
  return {
    shape,
    w,
    h: shape === 'circle' ? w : clampedNumber(m.h, 0.3, 0.05, 1.8),
    strength: clampedNumber(m.strength, 0.12, 0.03, 0.4),
    style: m.style === 'blur' ? 'blur' : 'pixel',
  };
}

/** A text clip's parameters; plain words (not a JSON object) are shown as its content. */
export function parseTextParams(text: string): TextParams {
  return textParamsOf(readObject(text) ?? { content: text });
}

export function parseMosaicParams(text: string): MosaicParams {
  return mosaicParamsOf(readObject(text) ?? {});
}

/** The stored text after an edit: what was read, with the change, in member order. */
export function withTextParams(text: string, change: Partial<TextParams>): string {
  const { content, size, color, font } = textParamsOf({ ...parseTextParams(text), ...change });
  return JSON.stringify({ content, size, color, font });
}

/** As withTextParams; a circle takes its height from its width. */
export function withMosaicParams(text: string, change: Partial<MosaicParams>): string {
  const { shape, w, h, strength, style } = mosaicParamsOf({ ...parseMosaicParams(text), ...change });
  return JSON.stringify({ shape, w, h, strength, style });
}

export function defaultTextParams(content: string): string {
  return withTextParams('', { content });
}

export const DEFAULT_MOSAIC_TEXT = withMosaicParams('', {});

export function fontFamily(key: string): string {
  return (FONT_CHOICES.find((f) => f.key === key) ?? FONT_CHOICES[0]).family;
}

/**
 * The mosaic's size while its corner handle is dragged to (x, y), fractions of the preview box;
 * the box is centred on (posX, posY) and `aspect` is the box's width over its height.
 */
export function resizedMosaic(
  params: MosaicParams,
  posX: number,
  posY: number,
  x: number,
  y: number,
  aspect: number,
): Partial<MosaicParams> {
  const w = Math.min(1, Math.max(0.05, 2 * Math.abs(x - posX)));
  if (params.shape === 'circle') return { w };
  return { w, h: Math.min(1.8, Math.max(0.05, (2 * Math.abs(y - posY)) / aspect)) };
}

/** The pixel style's checkerboard tile in CSS pixels for a strength. */
export function pixelTile(strength: number): number {
  return Math.round(Math.min(26, Math.max(6, strength * 60)));
}
