// Background removal off the page's thread. The model stays loaded in this worker between runs.
import { removeBackground } from '@imgly/background-removal';
import { base64ToBytes } from '../imageCheck';

export interface CutoutRequest {
  id: number;
  /** The image as a base64 data URL: decoded here, not on the page's thread. */
  dataUrl: string;
  /** Where the model and runtime files are served: the page's own origin. */
  publicPath: string;
}

export type CutoutReply = { id: number; image: Blob } | { id: number; error: string };

self.onmessage = async ({ data }: MessageEvent<CutoutRequest>) => {
  let reply: CutoutReply;
  try {
    const [head, base64] = data.dataUrl.split(',', 2);
    const mime = /^data:([^;]+)/.exec(head)?.[1] ?? 'image/png';
    const source = new Blob([base64ToBytes(base64 ?? '')], { type: mime });
    const image = await removeBackground(source, { publicPath: data.publicPath, proxyToWorker: false, model: 'medium' });
    reply = { id: data.id, image };
  } catch (err) {
    reply = { id: data.id, error: err instanceof Error ? err.message : String(err) };
  }
  self.postMessage(reply);
};
