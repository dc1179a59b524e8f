import { defineConfig, type HtmlTagDescriptor, type IndexHtmlTransformContext, type Plugin } from 'vite';
import react from '@vitejs/plugin-react';
import tailwindcss from '@tailwindcss/vite';
import { uiFont } from './vite-plugins/uiFont';

type Bundle = NonNullable<IndexHtmlTransformContext['bundle']>;

/** A chunk's file and every file it imports, directly or through other chunks. */
function withImports(bundle: Bundle, start: Extract<Bundle[string], { type: 'chunk' }>): string[] {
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

/**
 * Every start shows the sign-in screen until a user is stored, so its chunk (loaded on demand
 * like every route) and all it imports are preloaded beside the main module instead of after it:
 * a chunk only its imports name would otherwise be asked for once the main module has run.
 */
function preloadSignIn(): Plugin {
  return {
    name: 'velmora-preload-sign-in',
    apply: 'build',
    transformIndexHtml: {
      order: 'post',
      handler(html, ctx) {
        const bundle = ctx.bundle ?? {};
        const signIn = Object.values(bundle).find((c) => c.type === 'chunk' && c.facadeModuleId?.endsWith('/src/screens/login/index.tsx'));
        if (!signIn || signIn.type !== 'chunk') return html;
        const files = withImports(bundle, signIn).filter((file) => !html.includes(file));
        const tags: HtmlTagDescriptor[] = files.map((file) => ({
          tag: 'link',
          attrs: { rel: 'modulepreload', crossorigin: true, href: `/${file}` },
          injectTo: 'head',
        }));
        return { html, tags };
      },
    },
  };
}

/**
 * onnxruntime's bundle names its WebAssembly build as a file beside itself, which the build would
 * copy into dist/ and so into the program. The cutout worker points the runtime at the copy
 * installed beside the program instead, so the build leaves that name alone.
 */
function keepRuntimeOutsideBundle(): Plugin {
  return {
    name: 'velmora-keep-ort-wasm-outside',
    enforce: 'pre',
    transform: {
      filter: { id: /onnxruntime-web\/dist\/[^/]+\.mjs$/ },
      handler: (code) => code.replaceAll('new URL("ort-wasm', 'new URL(/* @vite-ignore */ "ort-wasm'),
    },
  };
}

export default defineConfig({
  plugins: [uiFont(), react(), tailwindcss(), preloadSignIn()],
  // The native side serves dist/ from its own origin (velmora://localhost or the loopback server).
  base: '/',
  worker: { plugins: () => [keepRuntimeOutsideBundle()] },
  server: { port: 1420, strictPort: true },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    target: 'es2022',
    chunkSizeWarningLimit: 800,
    // Fonts stay files: the page's content security policy loads fonts from its own origin only,
    // so a small face inlined as a data: URL would be refused in the window.
    assetsInlineLimit: (file) => (file.endsWith('.woff2') ? false : undefined),
  },
});
