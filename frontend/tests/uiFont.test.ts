// @vitest-environment node
import { mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { enUS } from '../src/i18n/en-US';
import { zhCN } from '../src/i18n/zh-CN';
import { interfaceCharacters, parseFaces, rangeText, writeUiFont } from '../vite-plugins/uiFont';

const root = join(__dirname, '..');
const fullFaces = parseFaces(readFileSync(join(root, 'node_modules/@fontsource-variable/noto-sans-sc/wght.css'), 'utf8'));
const inFullFont = new Set(fullFaces.flatMap((face) => face.codePoints));

/** Every text of a translation table. */
const texts = (node: unknown): string[] =>
  typeof node === 'string' ? [node] : Object.values(node as object).flatMap((child) => texts(child));

describe('the interface font made at build time', () => {
  let out = '';
  let sheet = '';
  let covered = new Set<number>();
  beforeAll(async () => {
    out = mkdtempSync(join(tmpdir(), 'ui-font-'));
    sheet = await writeUiFont(root, interfaceCharacters(root), out);
    covered = new Set(parseFaces(readFileSync(sheet, 'utf8')).flatMap((face) => face.codePoints));
  });
  afterAll(() => rmSync(out, { recursive: true, force: true }));

  it('covers every character of both translation tables that the full font has', () => {
    const missing = [...new Set([...texts(zhCN), ...texts(enUS)].join(''))].filter(
      (ch) => inFullFont.has(ch.codePointAt(0)!) && !covered.has(ch.codePointAt(0)!),
    );
    expect(missing).toEqual([]);
  });

  it('leaves other characters to the full font and stays far smaller than it', () => {
    expect(covered.has('龘'.codePointAt(0)!)).toBe(false);
    const bytes = (dir: string) => readdirSync(dir).reduce((sum, name) => sum + statSync(join(dir, name)).size, 0);
    expect(bytes(dirname(sheet))).toBeLessThan(bytes(join(root, 'node_modules/@fontsource-variable/noto-sans-sc/files')) / 5);
  });
});

describe('unicode ranges', () => {
  it.each([
    [[0x41], 'U+41'],
    [[0x43, 0x41, 0x42, 0x42], 'U+41-43'],
    [[0x20, 0x4e00, 0x21, 0x4e02], 'U+20-21,U+4e00,U+4e02'],
  ])('writes %j as %s and reads it back', (codePoints, text) => {
    expect(rangeText(codePoints)).toBe(text);
    const [face] = parseFaces(`@font-face { src: url(./a.woff2); unicode-range: ${text}; }`);
    expect(face.codePoints).toEqual([...new Set(codePoints)].sort((a, b) => a - b));
  });

  it("reads a minified sheet, its wildcard ranges and each face's family", () => {
    const css =
      '@font-face{font-family:Velmora UI Sans;src:url(/assets/a.woff2)format("woff2");unicode-range:U+4e0?,U+41}' +
      "@font-face{font-family:'Mono';src:url(/assets/b.woff2);unicode-range:U+30-31}";
    expect(parseFaces(css)).toEqual([
      { family: 'Velmora UI Sans', file: '/assets/a.woff2', codePoints: [...Array.from({ length: 16 }, (_, i) => 0x4e00 + i), 0x41] },
      { family: 'Mono', file: '/assets/b.woff2', codePoints: [0x30, 0x31] },
    ]);
  });
});
