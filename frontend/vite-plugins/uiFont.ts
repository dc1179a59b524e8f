import { createHash } from 'node:crypto';
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, renameSync, rmSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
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
  family: string;
  file: string;
  codePoints: number[];
}

/** The code points of one unicode-range item: "U+41", "U+41-5a" or the wildcard form "U+4?". */
function rangeItem(item: string): number[] {
  const text = item.trim().replace(/^U\+/i, '');
  const [first, last = first] = text.includes('?') ? [text.replaceAll('?', '0'), text.replaceAll('?', 'f')] : text.split('-');
  const out: number[] = [];
  for (let c = parseInt(first, 16); c <= parseInt(last, 16); c++) out.push(c);
  return out;
}

/** The faces of a style sheet (as written or minified): each face's family, file and the code points of its range. */
export function parseFaces(css: string): Face[] {
  const faces: Face[] = [];
  for (const block of css.split('@font-face').slice(1)) {
    const rule = block.slice(0, block.indexOf('}'));
    const family = /font-family:\s*(['"]?)([^;'"}]+)\1/.exec(rule)?.[2]?.trim() ?? '';
    const file = /url\(([^)]+)\)/.exec(rule)?.[1];
    const range = /unicode-range:\s*([^;}]+)/.exec(rule)?.[1];
    if (!file || !range) continue;
    faces.push({ family, file, codePoints: range.split(',').flatMap(rangeItem) });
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
function charactersOf(dirs: string[], endings: string[]): Set<number> {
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

/** The characters of the interface: every one in its sources and its page. */
export function interfaceCharacters(root: string): Set<number> {
  const characters = charactersOf([join(root, 'src')], ['.ts', '.tsx']);
  for (const ch of readFileSync(join(root, 'index.html'), 'utf8')) characters.add(ch.codePointAt(0)!);
  return characters;
}

/** The folder under `cacheDir` that holds the faces for these characters and this full font. */
function facesDir(root: string, characters: Set<number>, cacheDir: string): string {
  const key = createHash('sha256')
    .update(readFileSync(join(root, FULL_FONT_CSS)))
    .update([...characters].sort((a, b) => a - b).join(','))
    .digest('hex')
    .slice(0, 16);
  return join(cacheDir, key);
}

/** The style sheet of the faces for these characters, in the folder the build makes them into. */
export const uiFontSheet = (root: string, characters: Set<number>, cacheDir: string) =>
  join(facesDir(root, characters, cacheDir), 'ui-font.css');

/**
 * Makes the cut-down faces and their style sheet for the characters given under `cacheDir`,
 * unless they are there already; returns the sheet's path. The folder appears whole or not at
 * all, so builds and test runs side by side never read a half-made one.
 */
export async function writeUiFont(root: string, characters: Set<number>, cacheDir: string): Promise<string> {
  const fullCss = join(root, FULL_FONT_CSS);
  const dir = facesDir(root, characters, cacheDir);
  const sheet = join(dir, 'ui-font.css');
  if (existsSync(sheet)) return sheet;

  mkdirSync(cacheDir, { recursive: true });
  const making = mkdtempSync(`${dir}.making-`);
  try {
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
      writeFileSync(join(making, name), cut);
      rules.push(
        `@font-face {\n  font-family: '${UI_FAMILY}';\n  font-style: normal;\n  font-display: swap;\n` +
          `  font-weight: ${WEIGHTS.min} ${WEIGHTS.max};\n  src: url(./${name}) format('woff2-variations');\n` +
          `  unicode-range: ${rangeText(wanted)};\n}\n`,
      );
    }
    writeFileSync(join(making, 'ui-font.css'), `/* Made by vite-plugins/uiFont.ts at build time. */\n${rules.join('\n')}`);
    // Another build may have made the same folder meanwhile: then its copy stays.
    if (!existsSync(sheet)) renameSync(making, dir);
  } finally {
    rmSync(making, { recursive: true, force: true });
  }
  return sheet;
}

/**
 * The plugin: makes the faces before the style sheets are read, into a folder outside the
 * sources, which a style sheet imports as `@velmora/ui-font.css`.
 */
export function uiFont(): Plugin {
  const cacheDir = (root: string) => join(root, 'node_modules', '.cache', 'velmora-ui-font');
  let root = process.cwd();
  let characters = new Set<number>();
  return {
    name: 'velmora-ui-font',
    config(config) {
      root = resolve(config.root ?? process.cwd());
      characters = interfaceCharacters(root);
      return { resolve: { alias: { '@velmora/ui-font.css': uiFontSheet(root, characters, cacheDir(root)) } } };
    },
    async buildStart() {
      await writeUiFont(root, characters, cacheDir(root));
    },
  };
}
