import { createHash } from 'node:crypto';
import { existsSync, mkdirSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import type { Plugin } from 'vite';
import subsetFont from 'subset-font';

/**
 * The interface's own texts (the translation tables, the source's literals) are drawn in a
 * face cut down to exactly their characters: the sign-in screen then loads a few small files
 * instead of the Chinese font's large Unicode-range pieces. Each piece of the full font keeps
 * only the interface's characters that it holds, under the family name below with a
 * unicode-range of those characters; any other character (a user's own text) falls through to
 * the full font, which the style sheet still declares and which loads only when such text
 * shows. The character set is read from the source at every build, so a new text never misses
 * its glyphs.
 */
export const UI_FAMILY = 'Velmora UI Sans';

const FULL_FONT_CSS = 'node_modules/@fontsource-variable/noto-sans-sc/wght.css';
// The weights the interface uses (regular to bold); the rest of the axis is left out.
const WEIGHTS = { min: 400, max: 700 };

export interface Face {
  file: string;
  codePoints: number[];
}

/** The faces of a fontsource style sheet: each piece's file and the code points of its range. */
export function parseFaces(css: string): Face[] {
  const faces: Face[] = [];
  for (const block of css.split('@font-face').slice(1)) {
    const file = /url\(([^)]+)\)/.exec(block)?.[1];
    const range = /unicode-range:\s*([^;]+);/.exec(block)?.[1];
    if (!file || !range) continue;
    const codePoints: number[] = [];
    for (const part of range.split(',')) {
      const [first, last = first] = part.trim().replace(/^U\+/i, '').split('-');
      for (let c = parseInt(first, 16); c <= parseInt(last, 16); c++) codePoints.push(c);
    }
    faces.push({ file, codePoints });
  }
  return faces;
}

/** Code points as a compact unicode-range value ("U+20-7e,U+4e00"). */
export function rangeText(codePoints: number[]): string {
  const sorted = [...new Set(codePoints)].sort((a, b) => a - b);
  const parts: string[] = [];
  for (let i = 0; i < sorted.length;) {
    let j = i;
    while (j + 1 < sorted.length && sorted[j + 1] === sorted[j] + 1) j++;
    const hex = (c: number) => c.toString(16);
    parts.push(j > i ? `U+${hex(sorted[i])}-${hex(sorted[j])}` : `U+${hex(sorted[i])}`);
    i = j + 1;
  }
  return parts.join(',');
}

/** Every character of the files under `dirs` (recursively) with the given endings. */
export function charactersOf(dirs: string[], endings: string[]): Set<number> {
  const out = new Set<number>();
  const walk = (dir: string) => {
    for (const entry of readdirSync(dir, { withFileTypes: true })) {
      const path = join(dir, entry.name);
      if (entry.isDirectory()) walk(path);
      else if (endings.some((ending) => entry.name.endsWith(ending)))
        for (const ch of readFileSync(path, 'utf8')) out.add(ch.codePointAt(0)!);
    }
  };
  dirs.forEach(walk);
  return out;
}

/**
 * Writes the cut-down faces and their style sheet (ui-font.css) into `outDir` for the
 * characters given, unless the same set was written there already; returns the sheet's path.
 */
export async function writeUiFont(root: string, characters: Set<number>, outDir: string): Promise<string> {
  const fullCss = join(root, FULL_FONT_CSS);
  const sheet = join(outDir, 'ui-font.css');
  const key = createHash('sha256')
    .update(readFileSync(fullCss))
    .update([...characters].sort((a, b) => a - b).join(','))
    .digest('hex');
  const stamp = join(outDir, 'characters.sha256');
  if (existsSync(sheet) && existsSync(stamp) && readFileSync(stamp, 'utf8') === key) return sheet;

  rmSync(outDir, { recursive: true, force: true });
  mkdirSync(outDir, { recursive: true });
  const rules: string[] = [];
  for (const [index, face] of parseFaces(readFileSync(fullCss, 'utf8')).entries()) {
    const wanted = face.codePoints.filter((c) => characters.has(c));
    if (wanted.length === 0) continue;
    const piece = readFileSync(join(dirname(fullCss), face.file));
    const cut = await subsetFont(piece, String.fromCodePoint(...wanted), {
      targetFormat: 'woff2',
      variationAxes: { wght: WEIGHTS },
    });
    const name = `ui-sans-${index}.woff2`;
    writeFileSync(join(outDir, name), cut);
    rules.push(
      `@font-face {\n  font-family: '${UI_FAMILY}';\n  font-style: normal;\n  font-display: swap;\n` +
        `  font-weight: ${WEIGHTS.min} ${WEIGHTS.max};\n  src: url(./${name}) format('woff2-variations');\n` +
        `  unicode-range: ${rangeText(wanted)};\n}\n`,
    );
  }
  writeFileSync(sheet, `/* Made by vite-plugins/uiFont.ts at build time. */\n${rules.join('\n')}`);
  writeFileSync(stamp, key);
  return sheet;
}

/**
 * The plugin: makes the faces before the style sheets are read, into a folder outside the
 * sources, which a style sheet imports as `@velmora/ui-font.css`.
 */
export function uiFont(): Plugin {
  const outDir = (root: string) => join(root, 'node_modules', '.cache', 'velmora-ui-font');
  let root = process.cwd();
  return {
    name: 'velmora-ui-font',
    config: (config) => ({
      resolve: { alias: { '@velmora/ui-font.css': join(outDir(config.root ?? root), 'ui-font.css') } },
    }),
    configResolved(config) {
      root = config.root;
    },
    async buildStart() {
      const characters = charactersOf([join(root, 'src')], ['.ts', '.tsx']);
      for (const ch of readFileSync(join(root, 'index.html'), 'utf8')) characters.add(ch.codePointAt(0)!);
      await writeUiFont(root, characters, outDir(root));
    },
  };
}
