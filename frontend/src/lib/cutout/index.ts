import type { CutoutPreload, CutoutReply, CutoutRequest } from './cutout.worker';
import files from './cutoutFiles.json';

/**
 * A run that takes longer has failed for its caller. The worker goes on (loading the model is
 * most of a first run), and a retry of the same image waits for that run instead of queueing
 * another behind it, so each try gets closer to the result on a slow machine.
 */
export const CUTOUT_TIMEOUT_MS = 60_000;

let worker: Worker | null = null;
let nextId = 1;
const pending = new Map<number, { resolve: (image: Blob) => void; reject: (err: Error) => void }>();
/** Runs still going in the worker, by their image. */
const running = new Map<string, Promise<string>>();
/**
 * Results, by the object URL that shows them. A result travels as a Blob (a reference, not a
 * copy) and is shown through an object URL: a multi-megabyte data URL would be copied, parsed
 * and decoded on the page's thread.
 */
const results = new Map<string, Blob>();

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

const filesUrl = () => new URL(files.path, location.href).href;

/**
 * Starts the worker and has it load the model and runtime, so the first cutout does not wait
 * for them. The page goes on meanwhile; a failure shows only when a cutout is asked for.
 */
export function preloadCutout(): void {
  worker ??= startWorker();
  const request: CutoutPreload = { preload: true, filesUrl: filesUrl() };
  worker.postMessage(request);
}

async function runInWorker(src: string): Promise<string> {
  worker ??= startWorker();
  const id = nextId++;
  const request: CutoutRequest = { id, image: results.get(src) ?? src, filesUrl: filesUrl() };
  const result = new Promise<Blob>((resolve, reject) => pending.set(id, { resolve, reject }));
  worker.postMessage(request);
  const image = await result;
  const url = URL.createObjectURL(image);
  results.set(url, image);
  return url;
}

function withTimeout<T>(work: Promise<T>, timeoutMs: number): Promise<T> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const late = new Promise<never>((_, reject) => (timer = setTimeout(() => reject(new Error('cutout timed out')), timeoutMs)));
  return Promise.race([work, late]).finally(() => clearTimeout(timer));
}

/**
 * The image (a base64 data URL, or an earlier result) with its background made transparent, as
 * the object URL of a PNG of the same size; `releaseCutout` lets it go. The worker (and with it
 * the model and the runtime) is started by `preloadCutout` or else the first call. A call while a run of the same
 * image is going waits for that run.
 */
export function removeBackground(src: string, timeoutMs = CUTOUT_TIMEOUT_MS): Promise<string> {
  let run = running.get(src);
  if (!run) {
    run = runInWorker(src);
    running.set(src, run);
    const forget = () => running.delete(src);
    run.then(forget, forget);
  }
  return withTimeout(run, timeoutMs);
}

/** Frees a result of `removeBackground` once nothing shows it; any other source is left alone. */
export function releaseCutout(src: string | undefined): void {
  if (!src || !results.delete(src)) return;
  URL.revokeObjectURL(src);
}
