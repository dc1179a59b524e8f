// Background removal off the page's thread: the salient-object model U²-Netp, run by the
// WebAssembly build of onnxruntime. Decoding, scaling, inference and PNG encoding all happen
// here; the page only hands over the image and shows the resulting Blob. The model stays loaded between runs.
import * as ort from 'onnxruntime-web/wasm';
import { base64ToBytes } from '../imageCheck';
import { applyMask, MODEL_SIZE, toMaskImage, toModelInput } from './cutoutPixels';
import files from './cutoutFiles.json';

export interface CutoutRequest {
  id: number;
  /** The image: a base64 data URL, or an earlier result. */
  image: string | Blob;
  /** Where the model and runtime files are served: the page's own origin. */
  filesUrl: string;
}

/** Loads the model ahead of the first cutout; nothing is answered. */
export interface CutoutPreload {
  preload: true;
  filesUrl: string;
}

/** The result: a PNG of the image's own size. */
export type CutoutReply = { id: number; image: Blob } | { id: number; error: string };

/** Threads for inference: more than four gain little on this small model. */
const MAX_THREADS = 4;

let session: Promise<ort.InferenceSession> | null = null;

function loadSession(filesUrl: string): Promise<ort.InferenceSession> {
  if (!session) {
    // Threads need memory shared with their workers, which only a cross-origin isolated page
    // has (the served page is; the window's scheme may not be): else one thread.
    ort.env.wasm.numThreads = self.crossOriginIsolated ? Math.min(MAX_THREADS, navigator.hardwareConcurrency || 1) : 1;
    ort.env.wasm.wasmPaths = { wasm: new URL(files.runtime, filesUrl).href };
    session = ort.InferenceSession.create(new URL(files.model, filesUrl).href, { executionProviders: ['wasm'] });
    // A failed load (files missing, say) is tried again on the next cutout.
    session.catch(() => (session = null));
  }
  return session;
}

function context(width: number, height: number): OffscreenCanvasRenderingContext2D {
  const ctx = new OffscreenCanvas(width, height).getContext('2d', { willReadFrequently: true });
  if (!ctx) throw new Error('no 2D canvas in the worker');
  return ctx;
}

async function predictMask(image: ImageBitmap, filesUrl: string): Promise<Uint8ClampedArray<ArrayBuffer>> {
  const small = context(MODEL_SIZE, MODEL_SIZE);
  small.drawImage(image, 0, 0, MODEL_SIZE, MODEL_SIZE);
  const input = toModelInput(small.getImageData(0, 0, MODEL_SIZE, MODEL_SIZE).data);
  const model = await loadSession(filesUrl);
  const outputs = await model.run({ [model.inputNames[0]]: new ort.Tensor('float32', input, [1, 3, MODEL_SIZE, MODEL_SIZE]) });
  return toMaskImage(outputs[model.outputNames[0]].data as Float32Array);
}

function dataUrlToBlob(dataUrl: string): Blob {
  const [head, base64] = dataUrl.split(',', 2);
  const type = /^data:([^;]+)/.exec(head)?.[1] ?? 'image/png';
  return new Blob([base64ToBytes(base64 ?? '')], { type });
}

async function cutout(request: CutoutRequest): Promise<Blob> {
  const image = await createImageBitmap(typeof request.image === 'string' ? dataUrlToBlob(request.image) : request.image);
  try {
    const { width, height } = image;
    const mask = context(MODEL_SIZE, MODEL_SIZE);
    mask.putImageData(new ImageData(await predictMask(image, request.filesUrl), MODEL_SIZE, MODEL_SIZE), 0, 0);
    // The mask scaled up to the image's own size.
    const scaled = context(width, height);
    scaled.imageSmoothingQuality = 'high';
    scaled.drawImage(mask.canvas, 0, 0, width, height);
    const result = context(width, height);
    result.drawImage(image, 0, 0);
    const pixels = result.getImageData(0, 0, width, height);
    applyMask(pixels.data, scaled.getImageData(0, 0, width, height).data);
    result.putImageData(pixels, 0, 0);
    return await result.canvas.convertToBlob({ type: 'image/png' });
  } finally {
    image.close();
  }
}

async function answer(data: CutoutRequest | CutoutPreload) {
  if ('preload' in data) {
    // A failed preload is tried again by the first cutout.
    await loadSession(data.filesUrl).catch(() => undefined);
    return;
  }
  let reply: CutoutReply;
  try {
    reply = { id: data.id, image: await cutout(data) };
  } catch (err) {
    reply = { id: data.id, error: err instanceof Error ? err.message : String(err) };
  }
  self.postMessage(reply);
}

// The runtime's own threads start this same script under names of its own, and it handles
// their messages itself.
if (!self.name.startsWith('em-pthread')) self.onmessage = ({ data }: MessageEvent<CutoutRequest | CutoutPreload>) => void answer(data);
