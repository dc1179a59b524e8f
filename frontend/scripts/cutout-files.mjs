// Installs the background-removal files that the page loads on its first cutout into a folder
// beside the program: the model and the two runtime builds (with and without SIMD), as the
// chunks that the library's file list names. Unchanged chunks are not copied again.
import { copyFileSync, existsSync, mkdirSync, renameSync, statSync, writeFileSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

const NEEDED = ['/models/medium', '/onnxruntime-web/ort-wasm-simd.wasm', '/onnxruntime-web/ort-wasm.wasm'];

const out = process.argv[2];
if (!out) {
  console.error('usage: node scripts/cutout-files.mjs <folder>');
  process.exit(2);
}
const source = fileURLToPath(new URL('../node_modules/@imgly/background-removal-data/dist/', import.meta.url));
const all = JSON.parse(readFileSync(join(source, 'resources.json'), 'utf8'));
mkdirSync(out, { recursive: true });

const kept = {};
for (const key of NEEDED) {
  const entry = all[key];
  if (!entry) throw new Error(`the background-removal data has no ${key}`);
  kept[key] = entry;
  for (const { hash } of entry.chunks) {
    const from = join(source, hash);
    const to = join(out, hash);
    if (existsSync(to) && statSync(to).size === statSync(from).size) continue;
    copyFileSync(from, `${to}.part`);
    renameSync(`${to}.part`, to);
  }
}
// The list goes last: a folder with a list has all the chunks it names.
writeFileSync(join(out, 'resources.json.part'), JSON.stringify(kept));
renameSync(join(out, 'resources.json.part'), join(out, 'resources.json'));
