import { createHash } from 'node:crypto';
import { resolve } from 'node:path';
import react from '@vitejs/plugin-react';
import { fieldLimits } from './fieldLimits.ts';
import { build, runnerImport, type HtmlTagDescriptor, type IndexHtmlTransformContext, type Plugin, type Rolldown } from 'vite';
import { START_DATA_ID, type StartData } from '../src/app/start/startData.ts';
import { PREPAINT_ID } from '../src/lib/prepaint.ts';
import { parseFaces } from './uiFont.ts';

type Bundle = NonNullable<IndexHtmlTransformContext['bundle']>;
type Chunk = Extract<Bundle[string], { type: 'chunk' }>;

const START_SCRIPT = 'src/app/start/start.ts';
const SIGN_IN_MARKUP = 'src/app/start/signInMarkup.tsx';

/** A chunk's file and every file it imports, directly or through other chunks. */
function withImports(bundle: Bundle, start: Chunk): string[] {
  const files = new Set<string>();
  const visit = (file: string) => {
    const chunk = bundle[file];
    if (files.has(file) || chunk?.type !== 'chunk') return;
    files.add(file);
    chunk.imports.forEach(visit);
  };
  visit(start.fileName);
  return [...files];
}

const chunkOf = (bundle: Bundle, source: string): Chunk => {
  const chunk = Object.values(bundle).find((c): c is Chunk => c.type === 'chunk' && !!c.facadeModuleId?.endsWith(`/${source}`));
  if (!chunk) throw new Error(`the build has no chunk for ${source}`);
  return chunk;
};

/** The start script as one classic script: it runs from the page's head, before any module could. */
async function startScript(root: string): Promise<string> {
  const result = await build({
    root,
    configFile: false,
    logLevel: 'warn',
    build: {
      write: false,
      emptyOutDir: false,
      minify: true,
      target: 'es2022',
      lib: { entry: resolve(root, START_SCRIPT), formats: ['iife'], name: 'velmoraStart' },
    },
  });
  const output = (Array.isArray(result) ? result[0] : (result as Rolldown.RolldownOutput)).output;
  return output[0].code;
}

/** The sign-in screen's markup by language, its images named as the build wrote them. */
async function signInMarkup(root: string, bundle: Bundle): Promise<Record<string, string>> {
  const { module } = await runnerImport<{ signInMarkup: () => Record<string, string> }>(`/${SIGN_IN_MARKUP}`, {
    root,
    configFile: false,
    logLevel: 'error',
    // The sign-in screen's error messages name fields by their stored limits.
    plugins: [react(), fieldLimits()],
  });
  const built = Object.values(bundle).flatMap((file) =>
    file.type === 'asset' ? file.originalFileNames.map((original) => [`"/${original}"`, `"/${file.fileName}"`] as const) : [],
  );
  return Object.fromEntries(
    Object.entries(module.signInMarkup()).map(([lang, markup]) => [
      lang,
      built.reduce((html, [source, output]) => html.replaceAll(source, output), markup),
    ]),
  );
}

/**
 * The face files each language's sign-in screen draws with: for every character of its markup,
 * the face a browser takes in each of the interface's own families (the first of each font stack),
 * which is the last declared face whose range holds the character.
 */
function signInFaces(bundle: Bundle, markup: Record<string, string>): Record<string, string[]> {
  const css = Object.values(bundle)
    .flatMap((file) => (file.type === 'asset' && file.fileName.endsWith('.css') ? [String(file.source)] : []))
    .join('\n');
  const families = [...css.matchAll(/--font-(?:sans|mono):\s*(['"]?)([^,;'"]+)\1/g)].map((match) => match[2].trim());
  // Latest first: of faces whose ranges overlap, the one declared last serves.
  const faces = parseFaces(css)
    .filter((face) => families.includes(face.family))
    .map((face) => ({ ...face, codePoints: new Set(face.codePoints) }))
    .reverse();
  return Object.fromEntries(
    Object.entries(markup).map(([lang, card]) => {
      const files = new Set<string>();
      for (const ch of new Set(card)) {
        for (const family of families) {
          const face = faces.find((f) => f.family === family && f.codePoints.has(ch.codePointAt(0)!));
          if (face) files.add(face.file);
        }
      }
      return [lang, [...files]];
    }),
  );
}

/**
 * The built page paints the sign-in screen itself: it holds the screen's markup in every language
 * (rendered from the screen's own components at build time), and its start script, a classic
 * script in the head, shows the user's one in the first frame and only then starts the program,
 * whose module would otherwise be fetched and run before anything is painted. The sign-in chunks
 * are named for the start script to fetch beside the program's module.
 */
export function prepaintSignIn(): Plugin {
  let root = '';
  let start: { fileName: string; code: string } | undefined;
  // Only the program's own page: a bench builds pages of its own with this configuration.
  const programPage = () => resolve(root, 'index.html');
  let buildsProgramPage = false;
  return {
    name: 'velmora-prepaint-sign-in',
    apply: 'build',
    configResolved(config) {
      root = config.root;
      const input = config.build.rollupOptions.input;
      const pages = input === undefined ? [programPage()] : typeof input === 'string' ? [input] : Object.values(input);
      buildsProgramPage = pages.some((page) => resolve(root, page) === programPage());
    },
    async buildStart() {
      if (!buildsProgramPage) return;
      const code = await startScript(root);
      const hash = createHash('sha256').update(code).digest('base64url').slice(0, 8);
      start = { fileName: `assets/start-${hash}.js`, code };
    },
    generateBundle() {
      if (start) this.emitFile({ type: 'asset', fileName: start.fileName, source: start.code });
    },
    transformIndexHtml: {
      order: 'post',
      async handler(html, ctx) {
        if (ctx.filename !== programPage()) return html;
        const bundle = ctx.bundle ?? {};
        if (!start) throw new Error('the start script was not built');
        const main = ctx.chunk;
        if (!main) throw new Error('the page has no module of its own to start');
        const mainTag = `<script type="module" crossorigin src="/${main.fileName}"></script>`;
        if (!html.includes(mainTag)) throw new Error(`the page does not start ${main.fileName} as expected`);
        const markup = await signInMarkup(root, bundle);
        const faces = signInFaces(bundle, markup);
        // Faces every language draws with are named in the page itself, fetched before any script has run.
        const everywhere = Object.values(faces).reduce((common, files) => common.filter((file) => files.includes(file)));
        const data: StartData = {
          main: `/${main.fileName}`,
          chunks: withImports(bundle, chunkOf(bundle, 'src/screens/login/index.tsx'))
            .filter((file) => file !== main.fileName && !html.includes(file))
            .map((file) => `/${file}`),
          faces: Object.fromEntries(
            Object.entries(faces).map(([lang, files]) => [lang, files.filter((file) => !everywhere.includes(file))]),
          ),
        };
        // In the program module's place, ahead of the style sheet: the start script does not wait for it.
        const startTags = [
          ...everywhere.map((file) => `<link rel="preload" as="font" type="font/woff2" crossorigin href="${file}">`),
          `<script type="application/json" id="${START_DATA_ID}">${JSON.stringify(data).replaceAll('<', '\\u003c')}</script>`,
          `<script src="/${start.fileName}"></script>`,
        ].join('\n    ');
        const tags: HtmlTagDescriptor[] = [
          {
            tag: 'div',
            attrs: { id: PREPAINT_ID, hidden: true },
            children: Object.entries(markup)
              .map(([lang, card]) => `<div data-lang="${lang}">${card}</div>`)
              .join(''),
            injectTo: 'body-prepend',
          },
        ];
        return { html: html.replace(mainTag, startTags), tags };
      },
    },
  };
}
