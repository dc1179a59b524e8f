import { defineConfig, type Plugin } from 'vite';
import react from '@vitejs/plugin-react';
import tailwindcss from '@tailwindcss/vite';
import { fieldLimits } from './vite-plugins/fieldLimits.ts';
import { prepaintSignIn } from './vite-plugins/prepaintSignIn.ts';
import { uiFont } from './vite-plugins/uiFont.ts';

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
  plugins: [uiFont(), react(), tailwindcss(), prepaintSignIn(), fieldLimits()],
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
