// The image utilities in a real Chromium: canvas encoding, crops past the edge, last frames.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { build } from 'vite';
import { launchBrowser } from './browser.mjs';

const FIXTURES = 'http://fixtures.velmora.test';
let dir;
let browser;
let page;

/** A VP8 video of the given coloured segments (colour, seconds), 64 × 36 at 30 fps. */
function video(name, segments) {
  const path = join(dir, name);
  const inputs = segments.flatMap(([color, seconds]) => ['-f', 'lavfi', '-i', `color=c=${color}:s=64x36:r=30:d=${seconds}`]);
  const concat = `${segments.map((_, i) => `[${i}:v]`).join('')}concat=n=${segments.length}:v=1:a=0[v]`;
  execFileSync('ffmpeg', ['-v', 'error', '-y', ...inputs, '-filter_complex', concat, '-map', '[v]', '-c:v', 'libvpx', '-b:v', '200k', path]);
  return path;
}

/** A video answer that honours Range requests, as the asset protocol does: without it nothing seeks. */
function ranged(bytes, range) {
  const headers = { 'Content-Type': 'video/webm', 'Accept-Ranges': 'bytes' };
  const match = /^bytes=(\d+)-(\d*)$/.exec(range ?? '');
  if (!match) return { status: 200, headers, body: bytes };
  const start = Number(match[1]);
  const end = match[2] ? Math.min(Number(match[2]), bytes.length - 1) : bytes.length - 1;
  return { status: 206, headers: { ...headers, 'Content-Range': `bytes ${start}-${end}/${bytes.length}` }, body: bytes.subarray(start, end + 1) };
}

/** A module of src/lib as one script that sets window[name]. */
async function bundle(file, name) {
  const out = await build({
    configFile: false,
    logLevel: 'silent',
    build: {
      write: false,
      lib: { entry: new URL(`../src/lib/${file}`, import.meta.url).pathname, name, formats: ['iife'], fileName: name },
    },
  });
  return (Array.isArray(out) ? out[0] : out).output[0].code;
}

/** Set on the page as window.pixelsOf: an image's size, and the RGBA of its pixel at (x, y), read through a canvas. */
async function pixelsOf(src) {
  const img = new Image();
  img.src = src;
  await img.decode();
  const canvas = document.createElement('canvas');
  canvas.width = img.width;
  canvas.height = img.height;
  const ctx = canvas.getContext('2d');
  ctx.drawImage(img, 0, 0);
  return { size: [img.width, img.height], at: (x, y) => [...ctx.getImageData(x, y, 1, 1).data] };
}

before(async () => {
  dir = mkdtempSync(join(tmpdir(), 'velmora-img-'));
  const files = {
    'two-colours.webm': video('two-colours.webm', [['red', 0.5], ['blue', 0.5]]),
    'one-frame.webm': video('one-frame.webm', [['lime', 0.03]]),
  };
  browser = await launchBrowser();
  page = await browser.context.newPage();
  await page.route(`${FIXTURES}/**`, (route) => {
    const name = new URL(route.request().url()).pathname.slice(1);
    if (name === '') return route.fulfill({ contentType: 'text/html', body: '<!doctype html><body></body>' });
    if (name === 'stalled.webm') return undefined; // a host that never answers
    if (!files[name]) return route.fulfill({ status: 404, body: '' });
    return route.fulfill(ranged(readFileSync(files[name]), route.request().headers().range));
  });
  await page.goto(`${FIXTURES}/`);
  await page.addScriptTag({ content: await bundle('image.ts', 'VmImage') });
  await page.addScriptTag({ content: await bundle('imageUpload.ts', 'VmUpload') });
  await page.addScriptTag({ content: `window.pixelsOf = ${pixelsOf}` });
});

after(async () => {
  await browser?.close();
  rmSync(dir, { recursive: true, force: true });
});

/** Dominant colour channel of the PNG's centre pixel, and the PNG's size. */
const centre = (base64) =>
  page.evaluate(async (b64) => {
    const { size, at } = await window.pixelsOf(`data:image/png;base64,${b64}`);
    const [r, g, b] = at(size[0] >> 1, size[1] >> 1);
    return { size, channel: ['red', 'green', 'blue'][[r, g, b].indexOf(Math.max(r, g, b))] };
  }, base64);

describe('image utilities', () => {
  it('takes the frame just before the end, and leaves no video element behind', async () => {
    const frame = await page.evaluate((url) => window.VmImage.extractLastFrame(url), `${FIXTURES}/two-colours.webm`);
    assert.deepEqual(await centre(frame), { size: [64, 36], channel: 'blue' });
    assert.equal(await page.evaluate(() => document.querySelectorAll('video').length), 0);
  });

  it('scales the frame down to a thumbnail when asked', async () => {
    const frame = await page.evaluate((url) => window.VmImage.extractLastFrame(url, { maxSide: 32 }), `${FIXTURES}/two-colours.webm`);
    assert.deepEqual(await centre(frame), { size: [32, 18], channel: 'blue' });
  });

  it('seeks a video shorter than 0.05 s to its start', async () => {
    const frame = await page.evaluate((url) => window.VmImage.extractLastFrame(url), `${FIXTURES}/one-frame.webm`);
    assert.equal((await centre(frame)).channel, 'green');
  });

  it('rejects a video that cannot load', async () => {
    const message = await page.evaluate((url) => window.VmImage.extractLastFrame(url).then(() => 'resolved', (e) => e.message), `${FIXTURES}/missing.webm`);
    assert.equal(message, 'video load failed');
  });

  it('gives up on a video that never arrives', async () => {
    const message = await page.evaluate(
      (url) => window.VmImage.extractLastFrame(url, { timeoutMs: 500 }).then(() => 'resolved', (e) => e.message),
      `${FIXTURES}/stalled.webm`,
    );
    assert.equal(message, 'video frame timed out');
  });

  it('crops an area reaching past the image into a PNG with transparent margins', async () => {
    const pixels = await page.evaluate(async () => {
      const src = document.createElement('canvas');
      src.width = 10;
      src.height = 10;
      const sctx = src.getContext('2d');
      sctx.fillStyle = '#ff0000';
      sctx.fillRect(0, 0, 10, 10);
      const blob = await new Promise((r) => src.toBlob(r, 'image/png'));
      const dataUrl = await window.VmImage.blobToDataUrl(blob);
      const cropped = await window.VmImage.cropToDataUrl(dataUrl, { x: 5.2, y: 5, width: 9.6, height: 10 });
      const { size, at } = await window.pixelsOf(cropped);
      return { prefix: cropped.slice(0, 22), size, inside: at(1, 1), outside: at(8, 8) };
    });
    assert.equal(pixels.prefix, 'data:image/png;base64,');
    assert.deepEqual(pixels.size, [10, 10]);
    assert.deepEqual(pixels.inside, [255, 0, 0, 255]);
    assert.equal(pixels.outside[3], 0);
  });

  it('sends a picture within 4096 px as it is, and scales a larger one down to a PNG of 4096 px on its long side', async () => {
    const cases = [
      { size: [320, 180], type: 'image/png', sent: [320, 180], same: true },
      { size: [4096, 100], type: 'image/png', sent: [4096, 100], same: true },
      { size: [320, 180], type: 'image/jpeg', sent: [320, 180], same: false },
      { size: [5000, 1250], type: 'image/png', sent: [4096, 1024], same: false },
      { size: [1000, 8192], type: 'image/webp', sent: [500, 4096], same: false },
    ];
    for (const c of cases) {
      const result = await page.evaluate(async ({ size, type }) => {
        const canvas = document.createElement('canvas');
        [canvas.width, canvas.height] = size;
        canvas.getContext('2d').fillRect(0, 0, size[0], size[1]);
        const dataUrl = canvas.toDataURL(type);
        const sent = await window.VmUpload.toUploadPng(dataUrl);
        const { size: sentSize } = await window.pixelsOf(`data:image/png;base64,${sent}`);
        return { png: atob(sent.slice(0, 8)).slice(1, 4), size: sentSize, same: sent === dataUrl.slice(dataUrl.indexOf(',') + 1) };
      }, c);
      assert.deepEqual(result, { png: 'PNG', size: c.sent, same: c.same }, JSON.stringify(c));
    }
  });
});
