import type { CutoutReply, CutoutRequest } from './cutout.worker';

/**
 * A run that takes longer has failed for its caller. The worker goes on (loading the model is
 * most of a first run), so trying again finds it further along; a worker that fails is ended.
 */
export const CUTOUT_TIMEOUT_MS = 60_000;

/** Where the model and runtime files are served, beside the application, on the page's own origin. */
export const CUTOUT_FILES_PATH = '/bgremoval/';

let worker: Worker | null = null;
let nextId = 1;
const pending = new Map<number, { resolve: (image: Blob) => void; reject: (err: Error) => void }>();

function stopWorker(reason: Error): void {
  worker?.terminate();
  worker = null;
  for (const { reject } of pending.values()) reject(reason);
  pending.clear();
}

function startWorker(): Worker {
  const started = new Worker(new URL('./cutout.worker.ts', import.meta.url), { type: 'module' });
  started.onmessage = ({ data }: MessageEvent<CutoutReply>) => {
    const waiting = pending.get(data.id);
    pending.delete(data.id);
    if ('error' in data) waiting?.reject(new Error(data.error));
    else waiting?.resolve(data.image);
  };
  started.onerror = (event) => {
    event.preventDefault();
    stopWorker(new Error(event.message || 'cutout worker failed'));
  };
  return started;
}

/**
 * The image with its background made transparent, as a PNG of the same size. The worker (and
 * with it the model and the runtime) is started on the first call only.
 */
export function removeBackground(image: Blob, timeoutMs = CUTOUT_TIMEOUT_MS): Promise<Blob> {
  worker ??= startWorker();
  const id = nextId++;
  const request: CutoutRequest = { id, image, publicPath: new URL(CUTOUT_FILES_PATH, location.href).href };
  return new Promise<Blob>((resolve, reject) => {
    const timer = setTimeout(() => {
      pending.delete(id);
      reject(new Error('cutout timed out'));
    }, timeoutMs);
    pending.set(id, {
      resolve: (result) => {
        clearTimeout(timer);
        resolve(result);
      },
      reject: (err) => {
        clearTimeout(timer);
        reject(err);
      },
    });
    worker!.postMessage(request);
  });
}
