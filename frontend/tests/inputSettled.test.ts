import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { untilInputSettles, watchInput } from '../src/app/inputSettled';

let unwatch: () => void;
beforeAll(() => {
  unwatch = watchInput();
});
afterAll(() => unwatch());

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

/** Sends `count` keys into a field, one every `gapMs`; resolves with how many were sent when `settled` resolved. */
async function keysAgainst(settled: Promise<void>, count: number, gapMs: number): Promise<number> {
  const field = document.body.appendChild(document.createElement('textarea'));
  let sent = 0;
  let keysWhenSettled = -1;
  void settled.then(() => (keysWhenSettled = sent));
  for (; sent < count && keysWhenSettled < 0;) {
    field.dispatchEvent(new KeyboardEvent('keydown', { key: 'a', bubbles: true }));
    field.dispatchEvent(new InputEvent('input', { bubbles: true, data: 'a' }));
    sent += 1;
    await sleep(gapMs);
  }
  await settled;
  field.remove();
  return keysWhenSettled;
}

// The close waits for keys still arriving, and only a moment for a key that never stops.
describe('waiting for typing to arrive', () => {
  it('waits for keys that keep arriving just after the wait began', async () => {
    expect(await keysAgainst(untilInputSettles(), 8, 40)).toBe(8);
  });

  it('ends while a held key is still repeating', async () => {
    expect(await keysAgainst(untilInputSettles(), 1000, 30)).toBeLessThan(1000);
  });

  it('keeps waiting past a quiet moment for keys the window handed over, but not for ever', async () => {
    // Keys sent by a script are not the keyboard's: the two the window counted never arrive,
    // and a stall longer than the quiet moment comes before each key that does.
    const seen = await keysAgainst(untilInputSettles(2), 60, 300);
    expect(seen).toBeGreaterThan(2);
    expect(seen).toBeLessThan(60);
  });
});

// A key reaching the page: counted as `countKeysSeen` counts keys from the keyboard, and noted as input.
function keyArrives() {
  window.__velmoraKeysSeen = (window.__velmoraKeysSeen ?? 0) + 1;
  window.dispatchEvent(new KeyboardEvent('keydown', { key: 'a' }));
}

// How long the wait lasts, in ms of the fake clock, with `arrivals` (ms from the close) keys arriving.
async function waitLasts(keysHanded: number, arrivals: number[]): Promise<number> {
  // The module notes the last input of its life: each case starts with a page of its own.
  vi.resetModules();
  const fresh = await import('../src/app/inputSettled');
  const stopWatching = fresh.watchInput();
  const start = performance.now();
  let settledAt: number | undefined;
  void fresh.untilInputSettles(keysHanded).then(() => {
    settledAt = performance.now() - start;
  });
  for (let at = 0; settledAt === undefined && at < 60_000; at += 10) {
    if (arrivals.includes(at)) keyArrives();
    await vi.advanceTimersByTimeAsync(10);
  }
  stopWatching();
  return settledAt ?? Infinity;
}

describe('the wait for typed keys before a close stores', () => {
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'performance'] });
    window.__velmoraKeysSeen = 3;
  });
  afterEach(() => {
    delete window.__velmoraKeysSeen;
    vi.useRealTimers();
  });

  const every = (ms: number, until: number) => Array.from({ length: Math.floor(until / ms) }, (_, i) => (i + 1) * ms);

  it.each([
    { case: 'every key handed over has arrived', handed: 3, arrivals: [], from: 150, to: 200 },
    { case: 'the last key arrives after 300 ms', handed: 4, arrivals: [300], from: 450, to: 500 },
    { case: 'a key held down keeps typing', handed: 3, arrivals: every(50, 5000), from: 2000, to: 2050 },
    { case: 'the last key held back for 7 s', handed: 4, arrivals: [7000], from: 7150, to: 7200 },
    { case: 'keys that never arrive', handed: 5, arrivals: [], from: 8000, to: 8050 },
    { case: 'keys that come slowly, the last at 9 s', handed: 6, arrivals: [3000, 6000, 9000], from: 9150, to: 9200 },
    { case: 'keys that come slowly and never all', handed: 9, arrivals: every(3000, 30_000), from: 12_000, to: 12_050 },
  ])('$case', async ({ handed, arrivals, from, to }) => {
    const lasted = await waitLasts(handed, arrivals);
    expect(lasted).toBeGreaterThanOrEqual(from);
    expect(lasted).toBeLessThanOrEqual(to);
  });
});
