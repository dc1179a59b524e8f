import { useCallback, useMemo } from 'react';
import { assetApi } from '../../../../bridge/api/asset';
import { useCommand } from '../../../../bridge/useCommand';
import { t } from '../../../../i18n/useT';
import { hasImageExtension } from '../../../../lib/imageCheck';
import { checkImage, type CheckedImage } from '../../../../lib/imageUpload';
import { showToast } from '../../../../stores/toast';
import { rejectionKey } from './imageEditorModel';

export type AcceptedImage = Exclude<CheckedImage, { rejected: unknown }>;

/**
 * Reads a picture (a local file, or a stored or remote image) and keeps it only when it is a PNG,
 * JPEG or WebP of a size the page can hold; anything else ends in a toast and gives nothing.
 */
export function useCheckedImage() {
  const readLocal = useCommand(assetApi.readLocalImage, { errorKey: 'imgedit.badImage', codeKeys: { E_IO: 'imgedit.badImage' } }).run;
  const fetchStored = useCommand(assetApi.fetchImageData).run;

  const accept = useCallback(async (base64: string | undefined): Promise<AcceptedImage | undefined> => {
    if (base64 === undefined) return undefined;
    const checked = await checkImage(base64);
    if (!('rejected' in checked)) return checked;
    showToast(t(rejectionKey(checked.rejected)), 'error');
    return undefined;
  }, []);

  const fromPath = useCallback(
    async (path: string) => {
      if (hasImageExtension(path)) return accept(await readLocal(path));
      showToast(t('imgedit.badImage'), 'error');
      return undefined;
    },
    [accept, readLocal],
  );

  const fromStored = useCallback(async (pathOrUrl: string) => accept(await fetchStored(pathOrUrl)), [accept, fetchStored]);

  return useMemo(() => ({ fromPath, fromStored }), [fromPath, fromStored]);
}
