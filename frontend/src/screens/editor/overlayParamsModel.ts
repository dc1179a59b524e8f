// The parameters that text and mosaic clips keep as JSON in their text field. The readers never
// fail, and they read exactly as the renderer does, so that the preview shows what a render
// draws: a stored text that is not a JSON object counts as an empty object.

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

/**
 * Mosaic box: w counts in frame widths and h in frame heights; a circle takes h = w and is the
 * disc that fits the box (its diameter is the box's smaller side).
 */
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

/** The smallest box side the renderer draws, as a fraction of the frame. */
const MOSAIC_MIN = 0.02;
/** The smallest box side a resize gives, as a fraction of the frame. */
const MOSAIC_RESIZE_MIN = 0.05;

function mosaicParamsOf(m: Members): MosaicParams {
  const shape: MosaicShape = m.shape === 'circle' ? 'circle' : 'rect';
  const w = clampedNumber(m.w, 0.3, MOSAIC_MIN, 1);
  return {
    shape,
    w,
    h: shape === 'circle' ? w : clampedNumber(m.h, 0.3, MOSAIC_MIN, 1),
    strength: clampedNumber(m.strength, 0.12, 0.03, 0.4),
    style: m.style === 'blur' ? 'blur' : 'pixel',
  };
}

/** A text clip's parameters; plain words (not a JSON object) have no content, and render nothing. */
export function parseTextParams(text: string): TextParams {
  return textParamsOf(readObject(text) ?? {});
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
 * The mosaic's size while its corner handle is dragged to (x, y), fractions of the preview box,
 * the box being centred on (posX, posY).
 */
export function resizedMosaic(params: MosaicParams, posX: number, posY: number, x: number, y: number): Partial<MosaicParams> {
  const side = (offset: number) => Math.min(1, Math.max(MOSAIC_RESIZE_MIN, 2 * Math.abs(offset)));
  const w = side(x - posX);
  return params.shape === 'circle' ? { w } : { w, h: side(y - posY) };
}

export interface MosaicArea {
  left: number;
  top: number;
  width: number;
  height: number;
  round: boolean;
}

/**
 * Where a mosaic covers a frame of `frameW` by `frameH` (any unit), as the renderer cuts it: a
 * box of w × frameW by h × frameH around the clip's position, moved inside the frame rather than
 * cut by its edge; a circle is the disc centred in that box with the box's smaller side.
 */
export function mosaicArea(params: MosaicParams, posX: number, posY: number, frameW: number, frameH: number): MosaicArea {
  const bw = params.w * frameW;
  const bh = params.h * frameH;
  const left = Math.min(Math.max(posX * frameW - bw / 2, 0), Math.max(0, frameW - bw));
  const top = Math.min(Math.max(posY * frameH - bh / 2, 0), Math.max(0, frameH - bh));
  if (params.shape === 'rect') return { left, top, width: bw, height: bh, round: false };
  const d = Math.min(bw, bh);
  return { left: left + (bw - d) / 2, top: top + (bh - d) / 2, width: d, height: d, round: true };
}

/** The pixel style's checkerboard tile in CSS pixels for a strength. */
export function pixelTile(strength: number): number {
  return Math.round(Math.min(26, Math.max(6, strength * 60)));
}
