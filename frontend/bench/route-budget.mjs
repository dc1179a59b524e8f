// Measures the routes' sizes and the sign-in route's load. Reports figures only:
// - every route chunk's own JavaScript, gzipped: what showing the route loads beyond the app's
//   start module and what that imports (target ≤ 150 KB each), from a build with a manifest;
// - the sign-in route's JavaScript and style sheet as the browser loads them (target ≤ 250 KB
//   gzipped together), the fonts it loads (target ≤ 300 KB) and the time from navigation to a
//   usable sign-in form (target ≤ 400 ms), in Debian's headless Chromium on loopback.
//
//   node bench/route-budget.mjs [--runs N]
//
// The built front end (dist/) is served by a small static loopback server; when the velmora
// executable exists it is measured through `velmora serve` as well (its embedded copy).
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize } from 'node:path';
import { gzipSync } from 'node:zlib';
import { build } from 'vite';
import { launchBrowser } from '../e2e/browser.mjs';
import { startServices, VELMORA_BIN, DEVCLOUD_BIN } from '../e2e/processes.mjs';
import { runsArg } from './measure.mjs';

const root = new URL('..', import.meta.url).pathname;
const dist = join(root, 'dist');
const RUNS = runsArg(10);
const BUDGET_KB = 250;
const ROUTE_BUDGET_KB = 150;
const TARGET_MS = 400;
const FONT_BUDGET_KB = 300;
const KINDS = { script: 'js', stylesheet: 'css', font: 'font' };
const kb = (bytes) => Number((bytes / 1024).toFixed(1));

const TYPES = {
  '.html': 'text/html',
  '.js': 'text/javascript',
  '.css': 'text/css',
  '.png': 'image/png',
  '.woff2': 'font/woff2',
  '.woff': 'font/woff',
  '.svg': 'image/svg+xml',
};

function serveDist() {
  const server = createServer((req, res) => {
    const path = normalize(decodeURIComponent(new URL(req.url, 'http://x').pathname));
    const file = join(dist, path === '/' ? 'index.html' : path);
    if (!file.startsWith(dist) || !existsSync(file)) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { 'Content-Type': TYPES[extname(file)] ?? 'application/octet-stream' });
    res.end(readFileSync(file));
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

/** Each route page's own chunks (its module and what it imports that the start module does not). */
async function routeChunks() {
  const outDir = mkdtempSync(join(tmpdir(), 'velmora-routes-'));
  try {
    await build({ root, logLevel: 'warn', build: { outDir, emptyOutDir: true, manifest: true } });
    const manifest = JSON.parse(readFileSync(join(outDir, '.vite', 'manifest.json'), 'utf8'));
    const closure = (key, seen = new Set()) => {
      if (seen.has(key)) return seen;
      seen.add(key);
      for (const dep of manifest[key].imports ?? []) closure(dep, seen);
      return seen;
    };
    const start = closure('index.html');
    return Object.keys(manifest)
      .filter((key) => manifest[key].isDynamicEntry && /^src\/screens\/[^/]+\/index\.tsx$/.test(key))
      .map((key) => {
        const files = [...closure(key)].filter((chunk) => !start.has(chunk)).map((chunk) => manifest[chunk].file);
        const gzip = files.reduce((sum, file) => sum + gzipSync(readFileSync(join(outDir, file))).length, 0);
        return { route: key.split('/')[2], files, gzipKb: kb(gzip) };
      })
      .sort((a, b) => b.gzipKb - a.gzipKb);
  } finally {
    rmSync(outDir, { recursive: true, force: true });
  }
}

// Runs in the page before its own scripts: notes when the e-mail field and the sign-in button
// exist and are enabled, in milliseconds since navigation start.
function watchForm() {
  const ready = () => {
    const input = document.querySelector('input[name=email]');
    const button = [...document.querySelectorAll('button')].find(
      (b) => b.textContent.replace(/\s/g, '') === '登录' || b.textContent === 'Sign In',
    );
    if (input && !input.disabled && button && !button.disabled && !window.__formReady) window.__formReady = performance.now();
  };
  new MutationObserver(ready).observe(document, { childList: true, subtree: true, attributes: true });
}

async function measure(context, url, label) {
  const page = await context.newPage();
  await page.addInitScript(watchForm);
  const cdp = await context.newCDPSession(page);
  await cdp.send('Network.enable');
  const times = [];
  let files = [];
  for (let i = 0; i < RUNS; i++) {
    await cdp.send('Network.clearBrowserCache');
    await page.goto('about:blank');
    const loaded = [];
    const onResponse = (response) => {
      if (KINDS[response.request().resourceType()]) loaded.push(response);
    };
    page.on('response', onResponse);
    await page.goto(url);
    await page.waitForFunction(() => window.__formReady !== undefined, null, { timeout: 10_000 });
    times.push(await page.evaluate(() => window.__formReady));
    await page.evaluate(() => document.fonts.ready);
    page.off('response', onResponse);
    if (i === 0) {
      files = [];
      for (const response of loaded) {
        const body = await response.body();
        const kind = KINDS[response.request().resourceType()];
        files.push({ url: new URL(response.url()).pathname, kind, bytes: body.length, gzip: gzipSync(body).length });
      }
    }
  }
  await page.close();
  const sorted = [...times].sort((a, b) => a - b);
  const gzipOf = (kind) => files.filter((s) => s.kind === kind).reduce((sum, s) => sum + s.gzip, 0);
  return {
    server: label,
    runs: RUNS,
    formUsableMs: { first: times[0], median: sorted[Math.floor(sorted.length / 2)], max: sorted.at(-1) },
    signInJsGzipKb: kb(gzipOf('js')),
    signInCssGzipKb: kb(gzipOf('css')),
    signInTotalGzipKb: kb(gzipOf('js') + gzipOf('css')),
    signInFontKb: kb(files.filter((s) => s.kind === 'font').reduce((sum, s) => sum + s.bytes, 0)),
    files,
  };
}

if (!existsSync(join(dist, 'index.html'))) execFileSync('npm', ['run', 'build'], { cwd: root, stdio: 'inherit' });

const routes = await routeChunks();
const results = [];
const browser = await launchBrowser({ locale: 'zh-CN' });
try {
  const server = await serveDist();
  try {
    results.push(await measure(browser.context, `http://127.0.0.1:${server.address().port}/#/login`, 'dist (static loopback)'));
  } finally {
    server.close();
  }
  if (existsSync(VELMORA_BIN) && existsSync(DEVCLOUD_BIN)) {
    const services = await startServices();
    try {
      const page = await browser.context.newPage();
      await page.goto(services.appUrl); // trades the token for the session cookie
      await page.close();
      results.push(await measure(browser.context, `${services.appOrigin}/#/login`, 'velmora serve (embedded)'));
    } finally {
      await services.stop();
    }
  }
} finally {
  await browser.close();
}

console.log(`Route chunks, own JavaScript gzipped (target ≤ ${ROUTE_BUDGET_KB} KB each):`);
for (const r of routes) console.log(`  ${r.route.padEnd(10)} ${String(r.gzipKb).padStart(6)} KB  ${r.files.join(', ')}`);
for (const r of results) {
  console.log(`\n${r.server}: ${r.runs} cold loads of #/login`);
  console.log(
    `  sign-in JavaScript + style sheet: ${r.signInTotalGzipKb} KB gzipped (JS ${r.signInJsGzipKb} KB, CSS ${r.signInCssGzipKb} KB; target ≤ ${BUDGET_KB} KB)`,
  );
  const fonts = r.files.filter((s) => s.kind === 'font').length;
  console.log(`  sign-in fonts: ${r.signInFontKb} KB in ${fonts} files (target ≤ ${FONT_BUDGET_KB} KB); ${r.files.length} files in all`);
  for (const s of r.files) console.log(`    ${s.url}  ${kb(s.bytes)} KB, ${kb(s.gzip)} KB gzipped`);
  const { first, median, max } = r.formUsableMs;
  console.log(
    `  navigation → form usable: first ${first.toFixed(0)} ms, median ${median.toFixed(0)} ms, max ${max.toFixed(0)} ms (target ≤ ${TARGET_MS} ms)`,
  );
}
mkdirSync(join(root, 'bench', 'results'), { recursive: true });
writeFileSync(join(root, 'bench', 'results', 'route-budget.json'), JSON.stringify({ routes, signIn: results }, null, 2));
