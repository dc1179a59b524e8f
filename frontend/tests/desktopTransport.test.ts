import { beforeAll, describe, expect, it, vi } from 'vitest';

// The page as the desktop window serves it, from the application's own scheme.
beforeAll(() => {
  (globalThis as unknown as { jsdom: { reconfigure(o: { url: string }): void } }).jsdom.reconfigure({
    url: 'velmora://localhost/index.html',
  });
  vi.resetModules();
});

describe('desktop window transport', () => {
  it('is chosen by the page scheme and delivers native events in order until unsubscribed', async () => {
    const { listen, localFileUrl } = await import('../src/bridge/shell');
    const seen: unknown[] = [];
    const stop = await listen('task_updated', (payload) => seen.push(payload));
    const other = vi.fn();
    await listen('export_progress', other);
    window.__VELMORA_EVENT__!('task_updated', { id: 't1', status: 'polling' });
    window.__VELMORA_EVENT__!('task_updated', { id: 't1', status: 'succeeded' });
    stop();
    window.__VELMORA_EVENT__!('task_updated', { id: 't2', status: 'failed' });
    expect(seen).toEqual([
      { id: 't1', status: 'polling' },
      { id: 't1', status: 'succeeded' },
    ]);
    expect(other).not.toHaveBeenCalled();
    expect(localFileUrl('/home/u/media/p 1/a#b.mp4')).toBe('http://asset.localhost/%2Fhome%2Fu%2Fmedia%2Fp%201%2Fa%23b.mp4');
  });

  it('rejects with a dispatch failure when the command channel itself fails', async () => {
    const { invokeCommand } = await import('../src/bridge/invoke');
    const { CommandRejection } = await import('../src/bridge/transport');
    const failure = await invokeCommand('project_list', { includeArchived: false }).catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(CommandRejection);
    expect((failure as InstanceType<typeof CommandRejection>).code).toBeUndefined();
    expect((failure as InstanceType<typeof CommandRejection>).detail).not.toBe('');
  });
});
