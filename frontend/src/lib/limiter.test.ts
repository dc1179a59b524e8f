import { describe, expect, it } from 'vitest';
import { createLimiter } from './limiter';

/** A job that runs until the test ends it, counting how many run at once. */
function jobs() {
  let running = 0;
  let most = 0;
  const started: string[] = [];
  const enders = new Map<string, (fail?: boolean) => void>();
  const job = (name: string) => () =>
    new Promise<string>((resolve, reject) => {
      running += 1;
      most = Math.max(most, running);
      started.push(name);
      enders.set(name, (fail) => {
        running -= 1;
        if (fail) reject(new Error(name));
        else resolve(name);
      });
    });
  const end = async (name: string, fail = false) => {
    enders.get(name)!(fail);
    await new Promise((r) => setTimeout(r, 0));
  };
  return { job, end, started, most: () => most };
}

const settle = () => new Promise((r) => setTimeout(r, 0));

describe('limiter', () => {
  it('runs at most two at a time, the rest in order, and a failure frees its place', async () => {
    const run = createLimiter(2);
    const { job, end, started, most } = jobs();
    const results = ['a', 'b', 'c', 'd'].map((name) => run(job(name)).catch((e: Error) => `failed ${e.message}`));
    await settle();
    expect(started).toEqual(['a', 'b']);
    await end('b', true);
    expect(started).toEqual(['a', 'b', 'c']);
    await end('a');
    await end('c');
    await end('d');
    expect(await Promise.all(results)).toEqual(['a', 'failed b', 'c', 'd']);
    expect(most()).toBe(2);
  });

  it('drops a waiting job whose signal aborts, and refuses one already aborted', async () => {
    const run = createLimiter(1);
    const { job, end, started } = jobs();
    const first = run(job('first'));
    const leaving = new AbortController();
    const dropped = run(job('dropped'), leaving.signal);
    const last = run(job('last'));
    leaving.abort(new Error('card went away'));
    await expect(dropped).rejects.toThrow('card went away');
    await expect(run(job('never'), leaving.signal)).rejects.toThrow('card went away');
    await settle();
    await end('first');
    await end('last');
    expect(await Promise.all([first, last])).toEqual(['first', 'last']);
    expect(started).toEqual(['first', 'last']);
  });
});
