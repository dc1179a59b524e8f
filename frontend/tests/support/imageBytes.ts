/** Base64 of a file that starts like a PNG of the given size (enough for the header check). */
export function pngHeader(width: number, height: number): string {
  const be32 = (n: number) => [(n >>> 24) & 255, (n >>> 16) & 255, (n >>> 8) & 255, n & 255];
  const bytes = [
    0x89,
    0x50,
    0x4e,
    0x47,
    0x0d,
    0x0a,
    0x1a,
    0x0a,
    ...be32(13),
    0x49,
    0x48,
    0x44,
    0x52,
    ...be32(width),
    ...be32(height),
    8,
    6,
    0,
    0,
    0,
  ];
  return btoa(String.fromCharCode(...bytes));
}

export const gifBytes = btoa('GIF89a\x01\x00\x01\x00\x00\x00\x00');
