import { useState } from 'react';
import { assetApi } from '../../../../bridge/api/asset';
import { openDialog } from '../../../../bridge/shell';
import { useCommand } from '../../../../bridge/useCommand';
import { imageFilter } from './imageEditorModel';
import { useCheckedImage } from './useCheckedImage';

// The native side uploads the file by its path; one longer than the upload size on its long side
// goes as a copy it scales down, as reference images (sent as data) are here.
const uploadPicture = (path: string) => assetApi.uploadImageCloud(path);

/**
 * One picture chosen in the file dialog, checked, and uploaded for use by its URL (an avatar, a
 * generation reference). `pending` covers the reading and the upload.
 */
export function usePictureUpload(onUploaded: (url: string) => void) {
  const checked = useCheckedImage();
  const upload = useCommand(uploadPicture, { onSuccess: onUploaded });
  const [reading, setReading] = useState(false);

  const choose = async () => {
    const chosen = await openDialog({ multiple: false, filters: [imageFilter()] }).catch(() => null);
    const path = Array.isArray(chosen) ? chosen[0] : chosen;
    if (!path) return;
    setReading(true);
    const image = await checked.fromPath(path);
    setReading(false);
    if (image) await upload.run(path);
  };

  return { choose, pending: reading || upload.pending };
}
