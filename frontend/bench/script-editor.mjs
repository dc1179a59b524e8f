// Measures the script editor in Debian's headless Chromium: the time from a keystroke to the
// painted frame that shows it (highlight included), in a 20,000-line script and in a
// 200,000-character one; checks that the coloured layer stays aligned with the field and that
// edits (also after scrolling away, Ctrl+Home/End, paging, long selections and select-all)
// land where a plain text field puts them.
// Reports figures only; the target is a median of at most 16 ms. A plain text field of a few
// lines is measured first: the floor that the browser and the machine set.
//
//   node bench/script-editor.mjs [--keys N]
//
// The page (bench/script-editor/) mounts only the editor; it is built with the project's Vite
// configuration and served by Vite's preview server on loopback.
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { cpus, loadavg } from 'node:os';
import { build, preview } from 'vite';
import { launchBrowser } from '../e2e/browser.mjs';
import { sized } from './measure.mjs';

const root = new URL('..', import.meta.url).pathname;
const outDir = join(root, 'bench', 'results', 'script-editor-page');
const keysArg = process.argv.indexOf('--keys');
const KEYS = keysArg > 0 ? Number(process.argv[keysArg + 1]) : sized(120, 4);
const LONG_LINES = sized(20_000, 400);
const WIDE_CHARS = sized(200_000, 4_000);
const TARGET_MS = 16;
// What a writer types: words, a new line now and then, and corrections.
const TYPING = ['a', 'b', 'c', 'Enter', 'd', 'e', 'Backspace', 'f', 'g', 'h', 'Enter', 'Backspace'];

/** A script in the shape the writer produces: scenes of action and dialogue lines. */
function script({ lines, chars }) {
  const out = [];
  let scene = 1;
  let length = 0;
  while ((lines === undefined || out.length < lines) && (chars === undefined || length < chars)) {
    const i = out.length;
    const line =
      i % 16 === 0
        ? `场${scene++} ${i % 32 === 0 ? '内景' : '外景'}·旧公寓客厅·夜`
        : i % 16 === 15
          ? ''
          : i % 3 === 0
            ? `林夏：周屿，你到底把那封信藏在哪里了？第${i}行`
            : i % 3 === 1
              ? `周屿（低声）：我没有藏，是沈默拿走的。`
              : `林夏雪推门进来，雨水顺着伞尖滴落，她看了阿明一眼，没有说话。(${i})`;
    out.push(line);
    length += line.length + 1;
  }
  return out.join('\n');
}

function summary(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return { median: at(0.5), p90: at(0.9), max: sorted.at(-1) };
}

/** The text after typing `keys` at `caret`, as a plain text field would make it. */
function typed(text, caret, keys) {
  for (const key of keys) {
    if (key === 'Backspace') {
      text = text.slice(0, caret - 1) + text.slice(caret);
      caret -= 1;
    } else {
      text = text.slice(0, caret) + (key === 'Enter' ? '\n' : key) + text.slice(caret);
      caret += 1;
    }
  }
  return { text, caret };
}

const endOfLine = (text, line) =>
  text
    .split('\n')
    .slice(0, line + 1)
    .join('\n').length;

async function measure(page, label, text, line, { checked = true } = {}) {
  await page.evaluate((t) => window.benchLoad(t), text);
  const point = await page.evaluate((l) => window.benchScrollToLine(l), line);
  await page.mouse.click(point.x, point.y);
  await page.waitForTimeout(300);
  const latencies = [];
  const keys = [];
  // Unmeasured keystrokes first, so the figures are of an editor in use, not a cold one.
  for (let i = 0; i < 30; i++) {
    await page.keyboard.press(i < 15 ? 'a' : 'Backspace');
    await page.waitForTimeout(40);
  }
  for (let i = 0; i < KEYS; i++) {
    const key = TYPING[i % TYPING.length];
    await page.evaluate(() => window.benchArm());
    await page.keyboard.press(key);
    keys.push(key);
    latencies.push(await page.evaluate(() => window.benchLatency));
    await page.waitForTimeout(40);
  }
  const figures = { label, chars: text.length, lines: text.split('\n').length, caretLine: line, keystrokeToPaintMs: summary(latencies) };
  if (!checked) return figures;
  const alignment = await page.evaluate(() => window.benchAlignment());
  let expected = typed(text, endOfLine(text, line), keys);
  const checks = { typing: (await page.evaluate(() => window.benchText())) === expected.text };

  // Scrolled far from the caret, the next key still lands at the caret.
  await page.evaluate(() => window.benchScrollToLine(0));
  await page.keyboard.press('x');
  expected = typed(expected.text, expected.caret, ['x']);
  checks.afterScrollingAway = (await page.evaluate(() => window.benchText())) === expected.text;

  await page.keyboard.press('Control+End');
  await page.keyboard.press('y');
  checks.atTheEnd = (await page.evaluate(() => window.benchText())) === expected.text + 'y';
  await page.keyboard.press('Control+Home');
  await page.keyboard.press('z');
  checks.atTheStart = (await page.evaluate(() => window.benchText())) === 'z' + expected.text + 'y';
  // Paging moves by the view and keeps the column (1, after the "z"); a selection grown far
  // past the field's window is replaced whole.
  const rows = await page.evaluate(() => window.benchPageRows());
  for (let i = 0; i < 3; i++) await page.keyboard.press('PageDown');
  await page.keyboard.press('p');
  const paged = (await page.evaluate(() => window.benchText())).split('\n');
  checks.paging = paged[3 * rows][1] === 'p';
  const down = Math.min(300, paged.length - 1 - 3 * rows);
  for (let i = 0; i < down; i++) await page.keyboard.press('Shift+ArrowDown');
  await page.keyboard.press('s');
  const selected = (await page.evaluate(() => window.benchText())).split('\n');
  checks.longSelection = selected.length === paged.length - down && selected[3 * rows].slice(0, 3) === paged[3 * rows].slice(0, 2) + 's';
  await page.keyboard.press('Control+A');
  await page.keyboard.press('q');
  checks.overAll = (await page.evaluate(() => window.benchText())) === 'q';
  return { ...figures, alignment, checks };
}

await build({
  root,
  logLevel: 'warn',
  build: { outDir, emptyOutDir: true, rollupOptions: { input: join(root, 'bench', 'script-editor', 'index.html') } },
});
const server = await preview({ root, logLevel: 'warn', build: { outDir }, preview: { host: '127.0.0.1', port: 0 } });
const browser = await launchBrowser({ locale: 'zh-CN' });
const results = [];
try {
  const url = new URL('bench/script-editor/index.html', server.resolvedUrls.local[0]).href;
  const floor = await browser.context.newPage();
  await floor.goto(`${url}?bare`);
  await floor.waitForSelector('textarea');
  results.push(await measure(floor, 'a plain text field of 50 lines (the floor here)', script({ lines: 50 }), 25, { checked: false }));
  await floor.close();
  const page = await browser.context.newPage();
  await page.goto(url);
  await page.waitForSelector('textarea');
  const long = script({ lines: LONG_LINES });
  const wide = script({ chars: WIDE_CHARS });
  results.push(await measure(page, `${LONG_LINES} lines, caret in the middle`, long, LONG_LINES / 2));
  results.push(await measure(page, `${LONG_LINES} lines, caret near the end`, long, LONG_LINES - 10));
  results.push(await measure(page, `${WIDE_CHARS} characters, caret near the end`, wide, wide.split('\n').length - 5));
  results.push(await measure(page, '300 lines (a usual episode)', script({ lines: 300 }), 150));
} finally {
  await browser.close();
  await new Promise((resolve) => server.httpServer.close(resolve));
}

console.log(`\nmachine: ${cpus().length} cores, load average ${loadavg()[0].toFixed(1)} at the end of the run`);
for (const r of results) {
  const { median, p90, max } = r.keystrokeToPaintMs;
  const a = r.alignment;
  console.log(`\n${r.label}: ${r.lines} lines, ${r.chars} characters, ${KEYS} keystrokes`);
  console.log(
    `  keystroke → painted highlight: median ${median.toFixed(1)} ms, p90 ${p90.toFixed(1)} ms, max ${max.toFixed(1)} ms (target median ≤ ${TARGET_MS} ms)`,
  );
  if (!a) continue;
  console.log(
    `  layer vs field at line ${a.line + 1}: ${a.topError.toFixed(2)} px down, ${a.leftError.toFixed(2)} px across, same text: ${a.sameText}`,
  );
  console.log(
    `  edits land where a plain field puts them: ${Object.entries(r.checks)
      .map(([k, ok]) => `${k} ${ok ? 'yes' : 'NO'}`)
      .join(', ')}`,
  );
}
mkdirSync(join(root, 'bench', 'results'), { recursive: true });
writeFileSync(join(root, 'bench', 'results', 'script-editor.json'), JSON.stringify(results, null, 2));
