import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { renderApp } from './support/renderApp';
import { preloadPages } from './support/preloadPages';

beforeAll(() => preloadPages('/login'));

// jsdom has no workers: this one records what it is sent.
class RecordingWorker {
  static made: RecordingWorker[] = [];
  requests: unknown[] = [];
  onmessage: unknown = null;
  onerror: unknown = null;
  constructor() {
    RecordingWorker.made.push(this);
  }
  postMessage(request: unknown) {
    this.requests.push(request);
  }
  terminate() {}
}

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('start-up', () => {
  it('has the cutout worker load its model 4 s after the page starts, not before', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    vi.stubGlobal('Worker', RecordingWorker);
    renderApp({ route: '/login', signedInAs: null });
    await vi.advanceTimersByTimeAsync(3900);
    expect(RecordingWorker.made).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(100);
    await vi.dynamicImportSettled();
    expect(RecordingWorker.made).toHaveLength(1);
    expect(RecordingWorker.made[0].requests).toEqual([{ preload: true, filesUrl: expect.stringMatching(/\/bgremoval\/$/) }]);
  });
});
