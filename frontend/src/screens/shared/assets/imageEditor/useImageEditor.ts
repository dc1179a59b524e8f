import { useCallback, useEffect, useState } from 'react';
import type { Area } from 'react-easy-crop';
import { t } from '../../../../i18n/useT';
import { afterPaint } from '../../../../lib/afterPaint';
import { releaseCutout, removeBackground } from '../../../../lib/cutout';
import { cropToDataUrl } from '../../../../lib/image';
import { toUploadPng } from '../../../../lib/imageUpload';
import { showToast } from '../../../../stores/toast';
import { INITIAL_RATIO, uploadName } from './imageEditorModel';
import { useCheckedImage, type AcceptedImage } from './useCheckedImage';

export interface ImageEditorResult {
  /** Bare base64 PNG. */
  base64: string;
  fileName: string;
}

/** The editor's image, crop and busy state, and what its buttons do. */
export function useImageEditor(initialImage: string | undefined, onDone: (result: ImageEditorResult) => Promise<unknown>) {
  const [image, setImage] = useState(initialImage);
  const [loaded, setLoaded] = useState(initialImage);
  const [cropPosition, setCropPosition] = useState({ x: 0, y: 0 });
  const [zoom, setZoom] = useState(1);
  const [ratio, setRatio] = useState(INITIAL_RATIO);
  const [cropArea, setCropArea] = useState<Area | null>(null);
  const [busy, setBusy] = useState(false);
  const [isCutout, setIsCutout] = useState(false);

  const checked = useCheckedImage();
  // A cutout is let go once the editor shows another image or closes.
  useEffect(() => () => releaseCutout(image), [image]);

  const take = useCallback((accepted: AcceptedImage | undefined) => {
    if (!accepted) return;
    setImage(accepted.dataUrl);
    setLoaded(accepted.dataUrl);
    setIsCutout(false);
  }, []);

  const runBusy = useCallback(async (work: () => Promise<unknown>) => {
    setBusy(true);
    try {
      await afterPaint();
      await work();
    } finally {
      setBusy(false);
    }
  }, []);

  const loadPath = useCallback((path: string) => runBusy(async () => take(await checked.fromPath(path))), [checked, runBusy, take]);

  const loadStored = useCallback(
    (filePath: string) => runBusy(async () => take(await checked.fromStored(filePath))),
    [checked, runBusy, take],
  );

  const cutout = useCallback(
    () =>
      runBusy(async () => {
        if (!image) return;
        const result = await removeBackground(image).catch(() => null);
        if (!result) {
          showToast(t('imgedit.cutoutFail'), 'error');
          return;
        }
        setImage(result);
        setIsCutout(true);
        showToast(t('imgedit.cutoutDone'), 'success');
      }),
    [image, runBusy],
  );

  const reset = useCallback(() => {
    setImage(loaded);
    setIsCutout(false);
  }, [loaded]);

  const apply = useCallback(
    () =>
      runBusy(async () => {
        if (!image) return;
        const base64 = await (cropArea ? cropToDataUrl(image, cropArea) : Promise.resolve(image)).then(toUploadPng).catch(() => null);
        if (base64 === null) {
          showToast(t('imgedit.saveFail'), 'error');
          return;
        }
        await onDone({ base64, fileName: uploadName(isCutout) });
      }),
    [cropArea, image, isCutout, onDone, runBusy],
  );

  return {
    image,
    cropPosition,
    setCropPosition,
    zoom,
    setZoom,
    ratio,
    setRatio,
    setCropArea,
    busy,
    loadPath,
    loadStored,
    cutout,
    reset,
    apply,
  };
}
