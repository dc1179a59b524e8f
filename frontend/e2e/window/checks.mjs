// What the walk checks on a screen, run inside the window's page on the page's own elements.
// Each check is {run(page)}, resolving with what it saw and throwing when the check fails.

const MEDIA_MS = 15_000;

// In the page: plays the video muted and answers how far its time advanced.
async function playInPage({ selector, timeout }) {
  const video = document.querySelector(selector);
  if (!(video instanceof HTMLVideoElement)) return { failure: `no <video> at ${selector}` };
  const ended = (what) => ({ failure: what, src: video.currentSrc, error: video.error?.code ?? null });
  const metadata = new Promise((resolve) => {
    if (video.readyState >= 1) return resolve(true);
    if (video.error) return resolve(false);
    video.addEventListener('loadedmetadata', () => resolve(true), { once: true });
    video.addEventListener('error', () => resolve(false), { once: true });
    setTimeout(() => resolve(false), timeout);
  });
  if (!(await metadata)) return ended('the video did not load');
  video.muted = true;
  const from = video.currentTime;
  try {
    await video.play();
  } catch (e) {
    return ended(`play() refused: ${e}`);
  }
  const start = performance.now();
  while (video.currentTime < from + 0.3 && !video.ended && performance.now() - start < timeout) await new Promise((r) => setTimeout(r, 50));
  const advanced = video.currentTime - from;
  video.pause();
  if (advanced <= 0) return ended('its time did not advance');
  return { advanced, duration: video.duration, width: video.videoWidth, height: video.videoHeight };
}

// In the page: waits for the image to show, and tells whether it was made in the page.
async function coverInPage({ selector, timeout }) {
  const start = performance.now();
  for (;;) {
    const img = document.querySelector(selector);
    if (img instanceof HTMLImageElement && img.complete && img.naturalWidth > 0) {
      return { width: img.naturalWidth, height: img.naturalHeight, extracted: /^(data:image\/|blob:)/.test(img.currentSrc) };
    }
    if (performance.now() - start > timeout) return { failure: `no loaded image at ${selector}` };
    await new Promise((r) => setTimeout(r, 100));
  }
}

/** A stored video at `selector` plays: its current time advances. */
export const videoPlays = (selector) => ({
  async run(page) {
    const result = await page.evaluate(playInPage, { selector, timeout: MEDIA_MS });
    if (result.failure) throw new Error(`${selector}: ${result.failure} ${JSON.stringify(result)}`);
    return result;
  },
});

/** The cover image at `selector` shows a frame extracted from a video inside the window. */
export const coverShown = (selector) => ({
  async run(page) {
    const result = await page.evaluate(coverInPage, { selector, timeout: MEDIA_MS });
    if (result.failure) throw new Error(`${selector}: ${result.failure}`);
    if (!result.extracted) throw new Error(`${selector} shows an image that was not extracted in the page`);
    return result;
  },
});

// In the page: presses the editor's play button and answers how far the preview's video got.
// Muted, as the walk's display has no sound device.
async function previewInPage({ timeout }) {
  const video = document.querySelector('[data-testid="preview"] video');
  const button = document.querySelector('[data-testid="toolbar"] button');
  if (!(video instanceof HTMLVideoElement) || !button) return { failure: 'no preview video or play button' };
  video.muted = true;
  const from = video.currentTime;
  button.click();
  const start = performance.now();
  while (video.currentTime < from + 0.3 && performance.now() - start < timeout) await new Promise((r) => setTimeout(r, 50));
  const advanced = video.currentTime - from;
  const playing = !video.paused;
  if (playing) button.click();
  if (advanced <= 0) {
    const state = { paused: video.paused, readyState: video.readyState, networkState: video.networkState };
    return { failure: 'its time did not advance', src: video.currentSrc, error: video.error?.code ?? null, ...state };
  }
  return { advanced, width: video.videoWidth, height: video.videoHeight };
}

/** The timeline editor's play button plays the clip under the playhead in its preview. */
export const previewPlays = () => ({
  async run(page) {
    const result = await page.evaluate(previewInPage, { timeout: MEDIA_MS });
    if (result.failure) throw new Error(`the editor's preview: ${result.failure} ${JSON.stringify(result)}`);
    return result;
  },
});

const PROBE = 'window-walk-probe';

// In the page: a <video> of the stored file and an <img> of its last frame drawn on a canvas,
// the way the project home makes card covers.
async function mountInPage({ id, url, timeout }) {
  document.getElementById(id)?.remove();
  const box = document.createElement('div');
  box.id = id;
  box.style.cssText = 'position:fixed;right:8px;bottom:8px;z-index:99999;display:flex;gap:8px;background:#000';
  const video = document.createElement('video');
  video.crossOrigin = 'anonymous';
  video.muted = true;
  video.preload = 'auto';
  video.width = 160;
  const img = document.createElement('img');
  img.width = 160;
  box.append(video, img);
  document.body.append(box);
  const cover = document.createElement('video');
  cover.crossOrigin = 'anonymous';
  cover.muted = true;
  const frame = await new Promise((resolve) => {
    setTimeout(() => resolve(null), timeout);
    cover.onerror = () => resolve(null);
    cover.onloadedmetadata = () => (cover.currentTime = Math.max(0, cover.duration - 0.05));
    cover.onseeked = () => {
      const canvas = document.createElement('canvas');
      canvas.width = cover.videoWidth;
      canvas.height = cover.videoHeight;
      canvas.getContext('2d').drawImage(cover, 0, 0);
      resolve(canvas.toDataURL('image/png'));
    };
    cover.src = url;
  });
  cover.removeAttribute('src');
  if (frame) img.src = frame;
  video.src = url;
  return { video: `#${id} video`, cover: `#${id} img`, extracted: frame !== null };
}

/**
 * Shows a stored video in the page as the screens show takes and covers, for the media
 * checks while no screen shows one yet. Resolves with the selectors of the two elements.
 */
export async function mountTakeProbe(page, url) {
  return page.evaluate(mountInPage, { id: PROBE, url, timeout: MEDIA_MS });
}

export const removeTakeProbe = (page) => page.evaluate((id) => document.getElementById(id)?.remove() ?? null, PROBE);
