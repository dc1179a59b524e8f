import { useState } from 'react';
import { assetApi } from '../../../bridge/api/asset';
import { openDialog } from '../../../bridge/shell';
import { useCommand } from '../../../bridge/useCommand';
import { exceedsUploadSize } from '../../../lib/imageCheck';
import { toUploadPng } from '../../../lib/imageUpload';
import { pngName } from '../refs/refModel';
import { IMAGE_FILTER } from './imageEditorModel';
import { useCheckedImage, type AcceptedImage } from './useCheckedImage';

/** The cloud copy of a picture: the file itself, or a scaled-down PNG of it when it is too large. */
async function uploadPicture(path: string, image: AcceptedImage): Promise<string> {
  if (!exceedsUploadSize(image.info)) return assetApi.uploadImageCloud(path);
  return assetApi.uploadImageDataCloud(await toUploadPng(image.dataUrl), pngName(path));
}

/**
 * One picture chosen in the file dialog, checked, and uploaded for use by its URL (an avatar, a
 * generation reference). `pending` covers the reading and the upload.
 */
export function usePictureUpload(onUploaded: (url: string) => void, filterName = IMAGE_FILTER.name) {
  const checked = useCheckedImage();
  const upload = useCommand(uploadPicture, { onSuccess: onUploaded });
  const [reading, setReading] = useState(false);

  const choose = async () => {
    const chosen = await openDialog({ multiple: false, filters: [{ ...IMAGE_FILTER, name: filterName }] }).catch(() => null);
    const path = Array.isArray(chosen) ? chosen[0] : chosen;
    if (!path) return;
    setReading(true);
    const image = await checked.fromPath(path);
    setReading(false);
    if (image) await upload.run(path, image);
  };

  return { choose, pending: reading || upload.pending };
}
