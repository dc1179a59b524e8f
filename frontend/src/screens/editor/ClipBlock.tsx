import { memo, type MouseEvent, type PointerEvent } from 'react';
import { Captions, Grid3x3, Music, Type, VolumeX } from 'lucide-react';
import type { EditClip } from '../../bridge/types';
import { useT } from '../../i18n/useT';
import { MediaThumb } from '../../ui';
import type { DragMode } from './dragModel';
import type { Lane } from './laneModel';
import { parseTextParams } from './overlayParamsModel';
import { atTime, spanOf } from './timeScale';
import { CLIP_HEIGHT, clipStrip, MARKER_LANE, MIN_BLOCK_PX, visibleLength } from './timelineModel';

export interface ClipBlockProps {
  clip: EditClip;
  /** The still of the clip's file (an image URL), once there is one. */
  frame: string;
  selected: boolean;
  locked: boolean;
  /** Its place among clips that overlap it on its row. */
  lane: Lane;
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

function Face({ clip, frame }: { clip: EditClip; frame: string }) {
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
      return <MediaThumb src={frame} className="pointer-events-none absolute inset-0 h-full w-full opacity-80" />;
  }
}

/**
 * One clip on its track's row: pressing the body moves it, pressing an edge trims it. Its place
 * follows the zoom through CSS alone, so a zoom draws no block anew.
 */
export const ClipBlock = memo(function ClipBlock({ clip, frame, selected, locked, lane, onPress, onMenu, onEditSubtitle }: ClipBlockProps) {
  const height = CLIP_HEIGHT / lane.lanes;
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
      className={`absolute overflow-hidden rounded-md border-2 bg-navsel ${TINTS[clip.kind] ?? 'text-t2'} ${
        selected ? 'border-accent' : 'border-transparent'
      } ${locked ? 'cursor-not-allowed opacity-70' : 'cursor-grab'}`}
      style={{
        left: atTime(clip.start_s),
        width: spanOf(visibleLength(clip), MIN_BLOCK_PX),
        top: MARKER_LANE + lane.lane * height,
        height,
      }}
    >
      <Face clip={clip} frame={frame} />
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
