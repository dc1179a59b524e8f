import { afterAll, beforeAll, describe, expect, it } from 'vitest';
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
    const seen = await keysAgainst(untilInputSettles(2), 40, 300);
    expect(seen).toBeGreaterThan(2);
    expect(seen).toBeLessThan(40);
  });
});
