// The arithmetic around the salient-object model, kept apart from canvases so that it can be
// checked on small arrays: the input the model expects, and the mask it answers with.

/** The model's square input and output, in pixels. */
export const MODEL_SIZE = 320;

const MEAN = [0.485, 0.456, 0.406];
const STD = [0.229, 0.224, 0.225];

/**
 * RGBA pixels as the model's input: planar RGB (all reds, all greens, all blues), scaled by the
 * image's brightest channel value and normalised with the ImageNet mean and deviation the model
 * was trained with. Alpha is ignored.
 */
export function toModelInput(rgba: ArrayLike<number>): Float32Array {
  const count = rgba.length / 4;
  let brightest = 0;
  for (let i = 0; i < rgba.length; i++) if (i % 4 !== 3 && rgba[i] > brightest) brightest = rgba[i];
  const scale = Math.max(brightest, 1e-6);
  const planes = new Float32Array(count * 3);
  for (let c = 0; c < 3; c++) {
    for (let i = 0; i < count; i++) planes[c * count + i] = (rgba[i * 4 + c] / scale - MEAN[c]) / STD[c];
  }
  return planes;
}

/**
 * The model's prediction stretched to its full range, as an opaque grey RGBA image (white for the
 * subject): grey rather than alpha, so that scaling it on a canvas keeps every level. A flat
 * prediction, where nothing stands out, keeps everything.
 */
export function toMaskImage(prediction: ArrayLike<number>): Uint8ClampedArray<ArrayBuffer> {
  let low = Infinity;
  let high = -Infinity;
  for (let i = 0; i < prediction.length; i++) {
    low = Math.min(low, prediction[i]);
    high = Math.max(high, prediction[i]);
  }
  const range = high - low;
  const image = new Uint8ClampedArray(prediction.length * 4);
  for (let i = 0; i < prediction.length; i++) {
    const level = range > 0 ? ((prediction[i] - low) / range) * 255 : 255;
    image.fill(Math.round(level), i * 4, i * 4 + 3);
    image[i * 4 + 3] = 255;
  }
  return image;
}

/** Makes `rgba` as transparent as the grey `mask` of the same size is dark (never more opaque). */
export function applyMask(rgba: Uint8ClampedArray, mask: ArrayLike<number>): void {
  for (let i = 3; i < rgba.length; i += 4) rgba[i] = Math.min(rgba[i], mask[i - 3]);
}
