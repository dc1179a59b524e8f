// What an image file is, read from its first bytes rather than from its name: the editor labels
// data URLs by their real type and refuses files that the page could not (or should not) decode.

export type ImageMime = 'image/png' | 'image/jpeg' | 'image/webp';

export interface ImageInfo {
  mime: ImageMime;
  width: number;
  height: number;
}

/** Neither side may exceed this, nor the area MAX_PIXELS: decoding more would exhaust the page. */
export const MAX_SIDE = 16384;
export const MAX_PIXELS = 8000 * 8000;
/** Uploads are scaled down to this long side. */
export const UPLOAD_MAX_SIDE = 4096;

export type ImageRejection = 'unsupported' | 'tooLarge';

const ascii = (bytes: Uint8Array, at: number, text: string) => [...text].every((c, i) => bytes[at + i] === c.charCodeAt(0));
const be16 = (b: Uint8Array, at: number) => (b[at] << 8) | b[at + 1];
const le16 = (b: Uint8Array, at: number) => b[at] | (b[at + 1] << 8);
const le24 = (b: Uint8Array, at: number) => b[at] | (b[at + 1] << 8) | (b[at + 2] << 16);
const be32 = (b: Uint8Array, at: number) => ((b[at] << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3]) >>> 0;

function pngSize(b: Uint8Array): [number, number] | null {
  const signature = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
  if (b.length < 24 || !signature.every((v, i) => b[i] === v) || !ascii(b, 12, 'IHDR')) return null;
  return [be32(b, 16), be32(b, 20)];
}

/** The frame header (SOF0 to SOF15, less the table markers that share the range) holds the size. */
function jpegSize(b: Uint8Array): [number, number] | null {
  if (b.length < 4 || b[0] !== 0xff || b[1] !== 0xd8) return null;
  let at = 2;
  while (at + 9 < b.length) {
    if (b[at] !== 0xff) return null;
    const marker = b[at + 1];
    if (marker === 0xff) {
      at += 1;
      continue;
    }
    const isFrame = marker >= 0xc0 && marker <= 0xcf && marker !== 0xc4 && marker !== 0xc8 && marker !== 0xcc;
    if (isFrame) return [be16(b, at + 7), be16(b, at + 5)];
    if (marker === 0x01 || (marker >= 0xd0 && marker <= 0xd7)) {
      at += 2;
      continue;
    }
    at += 2 + be16(b, at + 2);
  }
  return null;
}

function webpSize(b: Uint8Array): [number, number] | null {
  if (b.length < 30 || !ascii(b, 0, 'RIFF') || !ascii(b, 8, 'WEBP')) return null;
  if (ascii(b, 12, 'VP8 ')) return [le16(b, 26) & 0x3fff, le16(b, 28) & 0x3fff];
  if (ascii(b, 12, 'VP8L')) {
    const bits = b[21] | (b[22] << 8) | (b[23] << 16) | (b[24] << 24);
    return [(bits & 0x3fff) + 1, ((bits >>> 14) & 0x3fff) + 1];
  }
  if (ascii(b, 12, 'VP8X')) return [le24(b, 24) + 1, le24(b, 27) + 1];
  return null;
}

const readers: [ImageMime, (b: Uint8Array) => [number, number] | null][] = [
  ['image/png', pngSize],
  ['image/jpeg', jpegSize],
  ['image/webp', webpSize],
];

/** The type and size of a PNG, JPEG or WebP file; null for anything else (GIF, empty, damaged header). */
export function readImageInfo(bytes: Uint8Array): ImageInfo | null {
  for (const [mime, read] of readers) {
    const size = read(bytes);
    if (size) return size[0] > 0 && size[1] > 0 ? { mime, width: size[0], height: size[1] } : null;
  }
  return null;
}

/** Why an image cannot be taken, or null when it can. */
export function rejectImage(info: ImageInfo | null): ImageRejection | null {
  if (!info) return 'unsupported';
  if (info.width > MAX_SIDE || info.height > MAX_SIDE || info.width * info.height > MAX_PIXELS) return 'tooLarge';
  return null;
}

/** Whether an image must be scaled down before it is sent anywhere. */
export const exceedsUploadSize = (info: { width: number; height: number }) => Math.max(info.width, info.height) > UPLOAD_MAX_SIDE;

/** The size that fits within the upload limit, keeping the ratio; the same size when it fits already. */
export function uploadSize(width: number, height: number, maxSide = UPLOAD_MAX_SIDE): { width: number; height: number } {
  const scale = Math.min(1, maxSide / Math.max(width, height));
  return { width: Math.max(1, Math.round(width * scale)), height: Math.max(1, Math.round(height * scale)) };
}

/** Bytes of standard base64 text (the form in which the bridge carries files). */
export function base64ToBytes(base64: string): Uint8Array<ArrayBuffer> {
  const text = atob(base64);
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
  return bytes;
}

/** The first bytes of a base64 file, enough to find any header (a JPEG's can follow a large EXIF block). */
export function headBytes(base64: string, bytes = 256 * 1024): Uint8Array<ArrayBuffer> {
  return base64ToBytes(base64.slice(0, Math.ceil(bytes / 3) * 4));
}

/** The accepted picture extensions, compared case-insensitively with the end of a path. */
export const IMAGE_EXTENSIONS = ['png', 'jpg', 'jpeg', 'webp'] as const;

export const hasImageExtension = (path: string) => IMAGE_EXTENSIONS.some((ext) => path.toLowerCase().endsWith(`.${ext}`));
