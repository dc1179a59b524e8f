import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

// jsdom has no workers: this one records the requests and answers when the test says so.
class RecordingWorker {
  static made: RecordingWorker[] = [];
  requests: { id: number; dataUrl: string }[] = [];
  onmessage: ((event: { data: unknown }) => void) | null = null;
  onerror: unknown = null;
  constructor() {
    RecordingWorker.made.push(this);
  }
  postMessage(request: { id: number; dataUrl: string }) {
    this.requests.push(request);
  }
  answer(id: number, dataUrl: string) {
    this.onmessage?.({ data: { id, dataUrl } });
  }
  terminate() {}
}

describe('removeBackground', () => {
  beforeEach(() => {
    vi.resetModules();
    vi.useFakeTimers();
    RecordingWorker.made = [];
    vi.stubGlobal('Worker', RecordingWorker);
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

    const cut = 'data:image/png;base64,Y3V0IGE=';
    worker.answer(1, cut);
    await expect(retry).resolves.toBe(cut);
    worker.answer(2, 'data:image/png;base64,Y3V0IGI=');
    await other;

    // Once a run has ended, the same image is cut out afresh.
    void removeBackground('data:a', 1000);
    expect(worker.requests.map((r) => r.id)).toEqual([1, 2, 3]);
  });
});
