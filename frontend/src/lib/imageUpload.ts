import { dataUrlToBase64 } from './image';
import { headBytes, readImageInfo, rejectImage, uploadSize, type ImageInfo, type ImageRejection } from './imageCheck';

export type CheckedImage = { info: ImageInfo; dataUrl: string } | { rejected: ImageRejection };

function decode(dataUrl: string): Promise<HTMLImageElement> {
  const image = new Image();
  image.src = dataUrl;
  return image.decode().then(() => image);
}

/**
 * A file's base64 as a data URL labelled with its real type, once its header names a supported
 * type of a size the page can hold and its data decodes; else why it was refused.
 */
export async function checkImage(base64: string): Promise<CheckedImage> {
  const info = base64 ? readImageInfo(headBytes(base64)) : null;
  const rejected = rejectImage(info);
  if (rejected || !info) return { rejected: rejected ?? 'unsupported' };
  const dataUrl = `data:${info.mime};base64,${base64}`;
  try {
    await decode(dataUrl);
  } catch {
    return { rejected: 'unsupported' };
  }
  return { info, dataUrl };
}

/**
 * Bare base64 PNG for an upload named as a PNG: a PNG within the upload size goes as it is;
 * anything else is drawn again, scaled down to fit, and encoded as PNG.
 */
export async function toUploadPng(dataUrl: string): Promise<string> {
  const image = await decode(dataUrl);
  const size = uploadSize(image.naturalWidth, image.naturalHeight);
  const isPng = dataUrl.startsWith('data:image/png;');
  if (isPng && size.width === image.naturalWidth && size.height === image.naturalHeight) return dataUrlToBase64(dataUrl);
  const canvas = document.createElement('canvas');
  canvas.width = size.width;
  canvas.height = size.height;
  const ctx = canvas.getContext('2d');
  if (!ctx) throw new Error('no 2d ctx');
  ctx.imageSmoothingQuality = 'high';
  ctx.drawImage(image, 0, 0, size.width, size.height);
  return dataUrlToBase64(canvas.toDataURL('image/png'));
}
