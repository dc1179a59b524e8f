import { useCallback, useState } from 'react';
import { assetApi, type Asset } from '../../../bridge/api/asset';
import { useAssetCommand } from '../../../bridge/hooks';
import { parseRefImages } from '../../../bridge/media';
import { openDialog } from '../../../bridge/shell';
import { useCommand } from '../../../bridge/useCommand';
import { t } from '../../../i18n/useT';
import { toUploadPng } from '../../../lib/imageUpload';
import { exceedsUploadSize } from '../../../lib/imageCheck';
import { requestConfirm } from '../../../stores/confirm';
import { imageFilter } from '../../shared/assets/imageEditor/imageEditorModel';
import { useCheckedImage, type AcceptedImage } from '../../shared/assets/imageEditor/useCheckedImage';
import type { ImageEditorResult } from '../../shared/assets/imageEditor/useImageEditor';
import { pngName } from '../../shared/assets/refs/refModel';
import { useStoredAsset } from '../useStoredAsset';

/** What the image editor is open for: a new image, or a replacement of an existing one. */
export type Editing = { replacePath?: string; dataUrl?: string } | null;

/**
 * The reference list as last stored (the page's copy, or what the commands here returned when
 * newer), and the panel's operations on it; `onChanged` hears every record they return.
 */
export function useReferencePanel(asset: Asset, projectId: string, onChanged?: (changed: Asset) => void) {
  const [stored, adopt] = useStoredAsset(asset);
  const list = parseRefImages(stored.ref_images);
  const [editing, setEditing] = useState<Editing>(null);
  const [bulkBusy, setBulkBusy] = useState(false);
  /** The stored image being fetched for the image editor: a large one takes a moment. */
  const [opening, setOpening] = useState<string>();
  const checked = useCheckedImage();

  const refChange = {
    codeKeys: { E_REF_LIMIT: 'assets.refLimit' },
    onSuccess: (changed: Asset) => {
      adopt(changed);
      onChanged?.(changed);
    },
  };
  const setPrimary = useAssetCommand(projectId, (path: string) => assetApi.assetSetPrimaryRef(asset.id, path), refChange);
  const remove = useAssetCommand(projectId, (path: string) => assetApi.assetRemoveRefImage(asset.id, path), refChange);
  const addData = useAssetCommand(
    projectId,
    (base64: string, name: string) => assetApi.assetAddRefImageData(asset.id, base64, name),
    refChange,
  );
  const uploadFile = useAssetCommand(projectId, (path: string) => assetApi.assetUploadRefImage(asset.id, path), refChange);
  const reread = useCommand(() => assetApi.assetGet(asset.id), refChange);

  const confirmRemove = useCallback(
    async (path: string) => {
      if (await requestConfirm({ message: t('assets.removeImageConfirm'), danger: true })) await remove.run(path);
    },
    [remove],
  );

  const saveEdited = useCallback(
    async ({ base64, fileName }: ImageEditorResult) => {
      const added = await addData.run(base64, fileName);
      if (!added) return;
      const replaced = editing?.replacePath;
      if (replaced && !(await remove.run(replaced))) return;
      setEditing(null);
    },
    [addData, editing, remove],
  );

  const edit = useCallback(
    async (path: string) => {
      setOpening(path);
      try {
        const image = await checked.fromStored(path);
        if (image) setEditing({ dataUrl: image.dataUrl, replacePath: path });
      } finally {
        setOpening(undefined);
      }
    },
    [checked],
  );

  /** A large image goes as a scaled PNG; any other goes as its own file. */
  const uploadOne = useCallback(
    async (path: string, image: AcceptedImage) => {
      if (!exceedsUploadSize(image.info)) return uploadFile.run(path);
      const base64 = await toUploadPng(image.dataUrl).catch(() => null);
      return base64 === null ? undefined : addData.run(base64, pngName(path));
    },
    [addData, uploadFile],
  );

  /** Every chosen file is checked first, so a bad one stops the whole batch before anything is sent. */
  const bulkUpload = useCallback(async () => {
    const chosen = await openDialog({ multiple: true, filters: [imageFilter()] }).catch(() => null);
    const paths = chosen === null ? [] : Array.isArray(chosen) ? chosen : [chosen];
    if (paths.length === 0) return;
    setBulkBusy(true);
    try {
      const images: AcceptedImage[] = [];
      for (const path of paths) {
        const image = await checked.fromPath(path);
        if (!image) return;
        images.push(image);
      }
      for (const [i, path] of paths.entries()) {
        if (!(await uploadOne(path, images[i]))) {
          // Images sent before the failure are stored: show what the asset now holds.
          await reread.run();
          return;
        }
      }
    } finally {
      setBulkBusy(false);
    }
  }, [checked, reread, uploadOne]);

  const busy = setPrimary.pending || remove.pending || addData.pending || uploadFile.pending || bulkBusy || opening !== undefined;

  return { stored, list, editing, setEditing, busy, opening, setPrimary, confirmRemove, saveEdited, edit, bulkUpload, reread };
}
