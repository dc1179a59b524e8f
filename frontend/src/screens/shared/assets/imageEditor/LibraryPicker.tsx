import { useQuery } from '@tanstack/react-query';
import { assetApi } from '../../../../bridge/api/asset';
import { useMediaReady } from '../../../../bridge/hooks';
import { mediaSrc } from '../../../../bridge/media';
import { queryKeys } from '../../../../bridge/queryKeys';
import { useT } from '../../../../i18n/useT';
import { Dialog, MediaThumb, Spinner } from '../../../../ui';

/** The project's generated images, newest first; a click hands one to the image editor. */
export function LibraryPicker({
  projectId,
  onPick,
  onClose,
}: {
  projectId: string;
  onPick: (filePath: string) => void;
  onClose: () => void;
}) {
  const t = useT();
  const mediaReady = useMediaReady();
  const library = useQuery({ queryKey: queryKeys.genLibrary(projectId), queryFn: () => assetApi.genLibraryList(projectId) });
  const images = library.data ?? [];

  return (
    <Dialog closeLabel={t('common.close')} open title={t('imgedit.libraryTitle')} width={720} onClose={onClose}>
      {library.isPending ? (
        <div className="flex items-center justify-center gap-2 py-12 text-[12.5px] text-t3">
          <Spinner />
          {t('common.loading')}
        </div>
      ) : images.length === 0 ? (
        <div className="rounded-lg border border-dashed border-line-btn py-12 text-center text-[12.5px] text-t4">
          {t('imgedit.libraryEmpty')}
        </div>
      ) : (
        <div className="grid max-h-[60vh] grid-cols-[repeat(auto-fill,minmax(96px,1fr))] gap-2 overflow-y-auto">
          {images.map((image) => (
            <button
              key={image.id}
              type="button"
              data-library-image={image.file_path}
              onClick={() => onPick(image.file_path)}
              className="aspect-square overflow-hidden rounded-lg border border-line bg-input hover:border-accent"
            >
              <MediaThumb src={mediaReady ? mediaSrc(image.thumb_path ?? image.file_path) : ''} className="h-full w-full" />
            </button>
          ))}
        </div>
      )}
    </Dialog>
  );
}
