import { memo, type MouseEvent, type PointerEvent } from 'react';
import { Captions, Grid3x3, Music, Type, VolumeX } from 'lucide-react';
import { mediaSrc } from '../../bridge/media';
import type { EditClip } from '../../bridge/types';
import { useT } from '../../i18n/useT';
import type { DragMode } from './dragModel';
import { useQueuedFace } from './faceQueue';
import { parseTextParams } from './overlayParamsModel';
import { clipBlock, clipStrip } from './timelineModel';

export interface ClipBlockProps {
  clip: EditClip;
  zoom: number;
  selected: boolean;
  locked: boolean;
  mediaReady: boolean;
  onPress: (clip: EditClip, mode: DragMode, e: PointerEvent<HTMLElement>) => void;
  onMenu: (clip: EditClip, e: MouseEvent) => void;
  onEditSubtitle: (id: string) => void;
}

const TINTS: Record<string, string> = {
  audio: 'bg-ok/20 text-ok',
  subtitle: 'bg-info/20 text-info',
  text: 'bg-accent/20 text-accent',
  mosaic: 'bg-prop/20 text-prop',
};

/** A picture clip's face: its first shown frame, once stored media have their URLs. */
function PictureFace({ clip, mediaReady }: { clip: EditClip; mediaReady: boolean }) {
  const turn = useQueuedFace();
  const src = mediaReady ? mediaSrc(clip.file_path) : '';
  if (!src || !turn) return null;
  return (
    <video
      src={`${src}#t=${clip.in_s}`}
      muted
      playsInline
      preload="metadata"
      className="pointer-events-none absolute inset-0 h-full w-full object-cover opacity-80"
    />
  );
}

function Face({ clip, mediaReady }: { clip: EditClip; mediaReady: boolean }) {
  const t = useT();
  const label = 'relative flex min-w-0 items-center gap-1 truncate px-2 pt-1 text-[11px]';
  switch (clip.kind) {
    case 'audio':
      return (
        <span className={label}>
          <Music size={12} className="shrink-0" /> {t('edit.audioTrack')}
        </span>
      );
    case 'subtitle':
      return (
        <span className={label}>
          <Captions size={12} className="shrink-0" /> <span className="truncate">{clip.text || t('edit.subtitle')}</span>
        </span>
      );
    case 'text':
      return (
        <span className={label}>
          <Type size={12} className="shrink-0" />{' '}
          <span className="truncate">{parseTextParams(clip.text).content || t('edit.textLabel')}</span>
        </span>
      );
    case 'mosaic':
      return (
        <span className={label}>
          <Grid3x3 size={12} className="shrink-0" /> {t('edit.mosaic')}
        </span>
      );
    default:
      return <PictureFace clip={clip} mediaReady={mediaReady} />;
  }
}

/** One clip on its track's row: pressing the body moves it, pressing an edge trims it. */
export const ClipBlock = memo(function ClipBlock({
  clip,
  zoom,
  selected,
  locked,
  mediaReady,
  onPress,
  onMenu,
  onEditSubtitle,
}: ClipBlockProps) {
  const { left, width } = clipBlock(clip, zoom);
  const strip = clipStrip(clip);
  // The press stops at the clip (a trim handle's at the handle): the row beneath never sees it.
  const press = (mode: DragMode) => (e: PointerEvent<HTMLElement>) => {
    if (e.button !== 0) return;
    e.stopPropagation();
    onPress(clip, mode, e);
  };
  return (
    <div
      data-clip={clip.id}
      data-kind={clip.kind}
      onPointerDown={press('move')}
      onContextMenu={(e) => onMenu(clip, e)}
      onDoubleClick={clip.kind === 'subtitle' ? () => onEditSubtitle(clip.id) : undefined}
      className={`absolute top-1 h-8 overflow-hidden rounded-md border-2 bg-navsel ${TINTS[clip.kind] ?? 'text-t2'} ${
        selected ? 'border-accent' : 'border-transparent'
      } ${locked ? 'cursor-not-allowed opacity-70' : 'cursor-grab'}`}
      style={{ left, width }}
    >
      <Face clip={clip} mediaReady={mediaReady} />
      {clip.muted !== 0 && <VolumeX size={11} aria-hidden className="absolute top-0.5 right-1 text-err" />}
      {strip && (
        <span className="absolute inset-x-0 bottom-0 truncate bg-black/45 px-1 font-mono text-[9px] leading-[12px] text-t2">{strip}</span>
      )}
      {!locked && (
        <>
          <span
            data-trim="left"
            onPointerDown={press('left')}
            className="absolute inset-y-0 left-0 w-2 cursor-ew-resize hover:bg-accent/60"
          />
          <span
            data-trim="right"
            onPointerDown={press('right')}
            className="absolute inset-y-0 right-0 w-2 cursor-ew-resize hover:bg-accent/60"
          />
        </>
      )}
    </div>
  );
});
