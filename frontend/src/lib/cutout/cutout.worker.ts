// Background removal off the page's thread. The model stays loaded in this worker between runs.
import { removeBackground } from '@imgly/background-removal';

export interface CutoutRequest {
  id: number;
  image: Blob;
  /** Where the model and runtime files are served: the page's own origin. */
  publicPath: string;
}

export type CutoutReply = { id: number; image: Blob } | { id: number; error: string };

self.onmessage = async ({ data }: MessageEvent<CutoutRequest>) => {
  let reply: CutoutReply;
  try {
    const image = await removeBackground(data.image, { publicPath: data.publicPath, proxyToWorker: false, model: 'medium' });
    reply = { id: data.id, image };
  } catch (err) {
    reply = { id: data.id, error: err instanceof Error ? err.message : String(err) };
  }
  self.postMessage(reply);
};
