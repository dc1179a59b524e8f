import { useEffect, useState } from 'react';
import Cropper from 'react-easy-crop';
import { ImageIcon, Library, Wand2 } from 'lucide-react';
import { onFileDrop, openDialog } from '../../../../bridge/shell';
import { useT } from '../../../../i18n/useT';
import { Button, Dialog, Slider, Spinner, ToggleChip } from '../../../../ui';
import { CROP_RATIOS, imageFilter, ratioValue } from './imageEditorModel';
import { LibraryPicker } from './LibraryPicker';
import { useImageEditor, type ImageEditorResult } from './useImageEditor';

export interface ImageEditorProps {
  /** A data URL to start from (an existing reference image). */
  initialImage?: string;
  /** Offers the project's generated images when given. */
  projectId?: string;
  /** Hands the result over; the caller closes the editor once it has used it. */
  onDone: (result: ImageEditorResult) => Promise<unknown>;
  onClose: () => void;
}

/** Takes one picture from a file, a drop or the library, crops it, optionally cuts it out, and hands back PNG. */
export function ImageEditor({ initialImage, projectId, onDone, onClose }: ImageEditorProps) {
  const t = useT();
  const editor = useImageEditor(initialImage, onDone);
  const { busy, image, loadPath } = editor;
  const [dropHover, setDropHover] = useState(false);
  const [libraryOpen, setLibraryOpen] = useState(false);

  useEffect(() => {
    let stop: (() => void) | null = null;
    let closed = false;
    void onFileDrop((event) => {
      if (event.type === 'drop') {
        setDropHover(false);
        if (event.paths[0]) void loadPath(event.paths[0]);
      } else setDropHover(event.type !== 'leave');
    }).then((unsubscribe) => (closed ? unsubscribe() : (stop = unsubscribe)));
    return () => {
      closed = true;
      stop?.();
    };
  }, [loadPath]);

  const browse = async () => {
    const chosen = await openDialog({ multiple: false, filters: [imageFilter()] }).catch(() => null);
    const path = Array.isArray(chosen) ? chosen[0] : chosen;
    if (path) await loadPath(path);
  };

  return (
    <Dialog closeLabel={t('common.close')} open title={t('imgedit.title')} width={720} onClose={onClose}>
      <div className="flex gap-4">
        <div className="flex w-[200px] shrink-0 flex-col gap-2">
          <button
            type="button"
            data-drop-zone
            onClick={() => void browse()}
            disabled={busy}
            className={`flex min-h-[200px] flex-col items-center justify-center gap-2 rounded-lg border border-dashed px-3 text-center ${dropHover ? 'border-accent text-accent' : 'border-line-btn text-t3 hover:border-t4'}`}
          >
            <ImageIcon size={28} aria-hidden />
            <span className="text-[13px] font-medium">{t('imgedit.dropTitle')}</span>
            <span className="text-[11px] text-t4">{t('imgedit.dropHint')}</span>
          </button>
          {projectId && (
            <Button
              variant="secondary"
              disabled={busy}
              onClick={() => setLibraryOpen(true)}
              className="flex items-center justify-center gap-1.5"
            >
              <Library size={14} aria-hidden />
              {t('imgedit.fromLibrary')}
            </Button>
          )}
          {image && (
            <Button variant="secondary" disabled={busy} onClick={() => void browse()}>
              {t('imgedit.replace')}
            </Button>
          )}
        </div>

        <div className="min-w-0 flex-1">
          <div data-crop-area aria-busy={busy} className="relative h-[300px] overflow-hidden rounded-lg bg-[#0c0d10]">
            {image ? (
              <Cropper
                image={image}
                crop={editor.cropPosition}
                zoom={editor.zoom}
                aspect={ratioValue(editor.ratio)}
                restrictPosition={false}
                onCropChange={editor.setCropPosition}
                onZoomChange={editor.setZoom}
                onCropComplete={(_area, pixels) => editor.setCropArea(pixels)}
              />
            ) : (
              <div className="flex h-full items-center justify-center text-[12.5px] text-t4">{t('imgedit.empty')}</div>
            )}
            {busy && (
              <div className="absolute inset-0 z-10 flex items-center justify-center gap-2 bg-black/55 text-[12.5px] text-t1">
                <Spinner />
                {t('imgedit.processing')}
              </div>
            )}
          </div>
          <div className="mt-3 flex flex-wrap gap-1.5">
            {CROP_RATIOS.map(({ label, textKey }) => (
              <ToggleChip
                key={label}
                selected={editor.ratio === label}
                disabled={!image}
                onClick={() => editor.setRatio(label)}
                className="font-mono"
              >
                {textKey ? t(textKey) : label}
              </ToggleChip>
            ))}
          </div>
          <Slider
            label={t('imgedit.zoom')}
            min={1}
            max={3}
            step={0.05}
            value={editor.zoom}
            disabled={!image}
            onChange={editor.setZoom}
            className="mt-3 gap-3 text-t3"
            trackClassName="flex-1"
          />
          <div className="mt-3 flex items-center gap-3">
            <Button
              variant="secondary"
              disabled={busy || !image}
              onClick={() => void editor.cutout()}
              className="flex items-center gap-1.5"
            >
              <Wand2 size={14} aria-hidden />
              {busy ? t('imgedit.processing') : t('imgedit.cutout')}
            </Button>
            <span className="text-[11px] text-t4">{t('imgedit.cutoutHint')}</span>
          </div>
        </div>
      </div>

      <div className="mt-5 flex items-center justify-between">
        <Button variant="ghost" disabled={busy || !image} onClick={editor.reset}>
          {t('imgedit.reset')}
        </Button>
        <div className="flex gap-2">
          <Button variant="secondary" disabled={busy} onClick={onClose}>
            {t('common.cancel')}
          </Button>
          <Button disabled={busy || !image} onClick={() => void editor.apply()}>
            {busy ? t('imgedit.processing') : t('imgedit.apply')}
          </Button>
        </div>
      </div>

      {libraryOpen && projectId && (
        <LibraryPicker
          projectId={projectId}
          onPick={(filePath) => {
            setLibraryOpen(false);
            void editor.loadStored(filePath);
          }}
          onClose={() => setLibraryOpen(false)}
        />
      )}
    </Dialog>
  );
}
