import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

interface Request {
  id: number;
  image: string | Blob;
}

// jsdom has no workers: this one records the requests and answers when the test says so.
class RecordingWorker {
  static made: RecordingWorker[] = [];
  requests: Request[] = [];
  onmessage: ((event: { data: unknown }) => void) | null = null;
  onerror: unknown = null;
  constructor() {
    RecordingWorker.made.push(this);
  }
  postMessage(request: Request) {
    this.requests.push(request);
  }
  answer(id: number, image: Blob) {
    this.onmessage?.({ data: { id, image } });
  }
  terminate() {}
}

const png = (text: string) => new Blob([text], { type: 'image/png' });

describe('removeBackground', () => {
  let revoked: string[];
  beforeEach(() => {
    vi.resetModules();
    vi.useFakeTimers();
    RecordingWorker.made = [];
    revoked = [];
    vi.stubGlobal('Worker', RecordingWorker);
    // jsdom has no object URLs: each Blob gets a numbered one.
    let made = 0;
    URL.createObjectURL = () => `blob:test/${++made}`;
    URL.revokeObjectURL = (url: string) => revoked.push(url);
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  it('lets a retry of the same image wait for the run still going, while another image gets its own run', async () => {
    const { removeBackground } = await import('./index');
    const first = removeBackground('data:a', 1000);
    const failed = expect(first).rejects.toThrow('cutout timed out');
    await vi.advanceTimersByTimeAsync(1001);
    await failed;

    const retry = removeBackground('data:a', 1000);
    const other = removeBackground('data:b', 1000);
    const [worker] = RecordingWorker.made;
    expect(RecordingWorker.made).toHaveLength(1);
    expect(worker.requests.map((r) => r.id)).toEqual([1, 2]);

    worker.answer(1, png('cut a'));
    await expect(retry).resolves.toBe('blob:test/1');
    worker.answer(2, png('cut b'));
    await expect(other).resolves.toBe('blob:test/2');

    // Once a run has ended, the same image is cut out afresh.
    void removeBackground('data:a', 1000);
    expect(worker.requests.map((r) => r.id)).toEqual([1, 2, 3]);
  });

  it('preloads the model in the worker that the first cutout then uses', async () => {
    const { preloadCutout, removeBackground } = await import('./index');
    preloadCutout();
    void removeBackground('data:image/png;base64,AAAA');
    expect(RecordingWorker.made).toHaveLength(1);
    expect(RecordingWorker.made[0].requests).toEqual([
      { preload: true, filesUrl: new URL('/bgremoval/', location.href).href },
      expect.objectContaining({ image: 'data:image/png;base64,AAAA' }),
    ]);
  });

  it('cuts a result out again from its Blob, and lets go of results only', async () => {
    const { releaseCutout, removeBackground } = await import('./index');
    const cut = removeBackground('data:a', 1000);
    const [worker] = RecordingWorker.made;
    const result = png('cut a');
    worker.answer(1, result);
    const url = await cut;

    void removeBackground(url, 1000);
    expect(worker.requests[1].image).toBe(result);

    releaseCutout('data:a');
    releaseCutout(url);
    releaseCutout(url);
    expect(revoked).toEqual([url]);
  });
});
