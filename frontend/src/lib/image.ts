// Image data inside the front end is a data URL; what crosses the bridge is bare base64.

export interface Area {
  x: number;
  y: number;
  width: number;
  height: number;
}

export function blobToDataUrl(blob: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(reader.error ?? new Error('read failed'));
    reader.readAsDataURL(blob);
  });
}

function loadImage(src: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const image = new Image();
    image.crossOrigin = 'anonymous';
    image.onload = () => resolve(image);
    image.onerror = () => reject(new Error('image load failed'));
    image.src = src;
  });
}

function context2d(canvas: HTMLCanvasElement): CanvasRenderingContext2D {
  const ctx = canvas.getContext('2d');
  if (!ctx) throw new Error('no 2d ctx');
  return ctx;
}

/** PNG data URL of the area; what lies outside the image stays transparent. */
export async function cropToDataUrl(src: string, area: Area): Promise<string> {
  const image = await loadImage(src);
  const canvas = document.createElement('canvas');
  canvas.width = Math.round(area.width);
  canvas.height = Math.round(area.height);
  context2d(canvas).drawImage(image, -area.x, -area.y);
  return canvas.toDataURL('image/png');
}

/** The text after the first ","; the whole text when there is none. */
export function dataUrlToBase64(text: string): string {
  const comma = text.indexOf(',');
  return comma < 0 ? text : text.slice(comma + 1);
}

const FRAME_RETRY_MS = 16;
const FRAME_RETRIES = 60;

/**
 * Draws the video's current frame, scaled down to fit `maxSide` pixels on its longer side. A
 * browser can report a seek done before the frame can be painted, which would draw nothing;
 * video frames are opaque, so a transparent corner means "not yet" and the drawing is tried
 * again for up to a second.
 */
function drawFrame(video: HTMLVideoElement, maxSide: number, tries = 0): Promise<HTMLCanvasElement> {
  const scale = Math.min(1, maxSide / Math.max(video.videoWidth, video.videoHeight, 1));
  const canvas = document.createElement('canvas');
  canvas.width = Math.round(video.videoWidth * scale);
  canvas.height = Math.round(video.videoHeight * scale);
  const ctx = context2d(canvas);
  ctx.drawImage(video, 0, 0, canvas.width, canvas.height);
  if (canvas.width === 0 || canvas.height === 0 || ctx.getImageData(0, 0, 1, 1).data[3] !== 0) return Promise.resolve(canvas);
  if (tries >= FRAME_RETRIES) return Promise.reject(new Error('video frame unavailable'));
  return new Promise((resolve) => setTimeout(resolve, FRAME_RETRY_MS)).then(() => drawFrame(video, maxSide, tries + 1));
}

/** How long a video may take to yield its frame before the extraction gives up. */
export const EXTRACT_TIMEOUT_MS = 15_000;

export interface FrameOptions {
  /** Gives up after this long (a stalled file, a remote host that does not answer). */
  timeoutMs?: number;
  /** Scales the frame down to at most this many pixels on its longer side (a thumbnail). */
  maxSide?: number;
}

/**
 * The frame at `timeOf(duration)` seconds into the video, drawn on a canvas at the video's own
 * size unless `maxSide` asks for less. The element is removed however it ends.
 */
export function extractFrame(
  videoUrl: string,
  timeOf: (duration: number) => number,
  { timeoutMs = EXTRACT_TIMEOUT_MS, maxSide = Infinity }: FrameOptions = {},
): Promise<HTMLCanvasElement> {
  const video = document.createElement('video');
  video.crossOrigin = 'anonymous';
  video.muted = true;
  video.preload = 'auto';
  let timer: ReturnType<typeof setTimeout> | undefined;
  return new Promise<HTMLCanvasElement>((resolve, reject) => {
    timer = setTimeout(() => reject(new Error('video frame timed out')), timeoutMs);
    video.onerror = () => reject(new Error('video load failed'));
    video.onloadedmetadata = () => {
      const duration = Number.isFinite(video.duration) ? video.duration : 0;
      video.currentTime = Math.min(duration, Math.max(0, timeOf(duration)));
    };
    video.onseeked = () => {
      video.onseeked = null;
      // Through a promise, so that a canvas failure (no 2D context) rejects instead of being
      // thrown inside the event handler, where it would leave the call pending for ever.
      Promise.resolve(video)
        .then((v) => drawFrame(v, maxSide))
        .then(resolve, reject);
    };
    video.src = videoUrl;
  }).finally(() => {
    clearTimeout(timer);
    video.onerror = null;
    video.onloadedmetadata = null;
    video.onseeked = null;
    video.removeAttribute('src');
    video.load();
    video.remove();
  });
}

/** Bare base64 PNG of the frame 0.05 s before the end of the video. */
export async function extractLastFrame(videoUrl: string, options: FrameOptions = {}): Promise<string> {
  const canvas = await extractFrame(videoUrl, (duration) => duration - 0.05, options);
  return dataUrlToBase64(canvas.toDataURL('image/png'));
}
