import { useState } from 'react';
import { Pencil, Sparkles, Star, Trash2, Upload } from 'lucide-react';
import type { Asset } from '../../../bridge/api/asset';
import { useMediaReady } from '../../../bridge/hooks';
import { mediaSrc } from '../../../bridge/media';
import { useT } from '../../../i18n/useT';
import { Button, IconButton, MediaThumb, Spinner } from '../../../ui';
import { GenerationDialog } from '../../shared/assets/generation/GenerationDialog';
import { ImageEditor } from '../../shared/assets/imageEditor/ImageEditor';
import { Lightbox } from '../../shared/assets/Lightbox';
import { AddImageTile } from '../../shared/assets/refs/AddImageTile';
import { mainImage, MAX_REF_IMAGES } from '../../shared/assets/refs/refModel';
import { useReferencePanel } from './useReferencePanel';

const CHECKERBOARD = {
  backgroundImage:
    'linear-gradient(45deg,#222 25%,transparent 25%,transparent 75%,#222 75%),linear-gradient(45deg,#222 25%,#1a1b21 25%,#1a1b21 75%,#222 75%)',
  backgroundSize: '12px 12px',
  backgroundPosition: '0 0,6px 6px',
};

export interface ReferencePanelProps {
  asset: Asset;
  projectId: string;
  /** The asset as a change here (or an AI image set) left it. */
  onChanged?: (changed: Asset) => void;
}

/** An asset's reference images: main view, thumbnails with their actions, adding, bulk upload and AI generation. */
export function ReferencePanel({ asset, projectId, onChanged }: ReferencePanelProps) {
  const t = useT();
  const mediaReady = useMediaReady();
  const panel = useReferencePanel(asset, projectId, onChanged);
  const { list, busy } = panel;
  const [lightbox, setLightbox] = useState<string | null>(null);
  const [genOpen, setGenOpen] = useState(false);
  const main = mainImage(list);

  const afterGeneration = async () => {
    setGenOpen(false);
    await panel.reread.run();
  };

  return (
    <div data-ref-panel>
      <div className="flex items-baseline justify-between">
        <span className="text-[12px] font-medium text-t3">{t('assets.refImages')}</span>
        <span data-ref-count className="font-mono text-[11px] text-t4">
          {list.length}/{MAX_REF_IMAGES}
        </span>
      </div>

      <div className="mt-2 aspect-square overflow-hidden rounded-lg border border-line" style={CHECKERBOARD}>
        {mediaReady && main ? (
          <button type="button" className="h-full w-full" onClick={() => setLightbox(mediaSrc(main.path))}>
            <MediaThumb src={mediaSrc(main.path)} className="h-full w-full object-contain" />
          </button>
        ) : (
          <button
            type="button"
            onClick={() => panel.setEditing({})}
            className="flex h-full w-full flex-col items-center justify-center gap-2 text-[12px] text-t3 hover:text-t1"
          >
            <Upload size={22} aria-hidden />
            {t('assets.noPrimary')}
          </button>
        )}
      </div>

      <div className="mt-2 grid grid-cols-[repeat(auto-fill,minmax(60px,1fr))] gap-1.5">
        {mediaReady &&
          list.map((entry, index) => (
            <div
              key={`${index}:${entry.path}`}
              data-ref-thumb={entry.path}
              aria-busy={panel.opening === entry.path}
              className="group relative aspect-square overflow-hidden rounded-md border border-line"
              style={CHECKERBOARD}
            >
              <button type="button" className="h-full w-full" onClick={() => setLightbox(mediaSrc(entry.path))}>
                <MediaThumb src={mediaSrc(entry.path)} className="h-full w-full object-contain" />
              </button>
              {panel.opening === entry.path && (
                <span data-ref-opening className="absolute inset-0 flex items-center justify-center bg-black/60 text-accent">
                  <Spinner size={16} />
                </span>
              )}
              {entry.primary === true && (
                <span className="absolute top-0.5 left-0.5 rounded bg-accent px-1 text-[9.5px] font-medium text-on-accent">
                  {t('assets.primary')}
                </span>
              )}
              <div className="absolute inset-x-0 bottom-0 hidden justify-center gap-0.5 bg-black/70 group-hover:flex group-focus-within:flex">
                <IconButton label={t('assets.setPrimary')} disabled={busy} onClick={() => void panel.setPrimary.run(entry.path)}>
                  <Star size={12} aria-hidden className={entry.primary === true ? 'fill-accent text-accent' : ''} />
                </IconButton>
                <IconButton label={t('imgedit.title')} disabled={busy} onClick={() => void panel.edit(entry.path)}>
                  <Pencil size={12} aria-hidden />
                </IconButton>
                <IconButton label={t('common.delete')} disabled={busy} onClick={() => void panel.confirmRemove(entry.path)}>
                  <Trash2 size={12} aria-hidden />
                </IconButton>
              </div>
            </div>
          ))}
        <AddImageTile count={list.length} onAdd={() => panel.setEditing({})} small />
      </div>

      <button
        type="button"
        disabled={busy}
        onClick={() => void panel.bulkUpload()}
        className="mt-2 text-[11.5px] text-t3 underline-offset-2 hover:text-accent hover:underline disabled:opacity-45"
      >
        {t('assets.uploadMulti')}
      </button>

      <div className="mt-3 border-t border-line pt-3">
        <Button variant="secondary" onClick={() => setGenOpen(true)} className="flex w-full items-center justify-center gap-1.5">
          <Sparkles size={14} aria-hidden />
          {t('assets.aiGen')}
        </Button>
      </div>

      {lightbox && <Lightbox src={lightbox} onClose={() => setLightbox(null)} />}
      {panel.editing && (
        <ImageEditor
          initialImage={panel.editing.dataUrl}
          projectId={projectId}
          onDone={panel.saveEdited}
          onClose={() => panel.setEditing(null)}
        />
      )}
      {genOpen && <GenerationDialog asset={panel.stored} onClose={() => setGenOpen(false)} onDone={() => void afterGeneration()} />}
    </div>
  );
}
