import { type CSSProperties, type PointerEvent } from 'react';
import type { EditClip } from '../../bridge/types';
import { useT } from '../../i18n/useT';
import { fontFamily, mosaicArea, parseMosaicParams, parseTextParams, pixelTile } from './overlayParamsModel';

const SHADOW = '0 0 3px #000, 0 0 3px #000, 1px 1px 2px #000';
/** The subtitle's size in hundredths of the box height. */
const SUBTITLE_SIZE = 3.2;

/** Placed by its centre at the clip's position, at most 94 % of the box wide. */
function centredAt(clip: EditClip): CSSProperties {
  return { left: `${clip.pos_x * 100}%`, top: `${clip.pos_y * 100}%`, transform: 'translate(-50%, -50%)', maxWidth: '94%' };
}

// Lines break only where the text does and in the regular weight, as the render draws them.
const words = 'absolute cursor-move select-none text-center font-normal whitespace-pre';

export function SubtitleOverlay({
  clip,
  onPress,
  onEdit,
}: {
  clip: EditClip;
  onPress: (e: PointerEvent<HTMLElement>) => void;
  onEdit: () => void;
}) {
  const t = useT();
  return (
    <div
      data-overlay="subtitle"
      title={t('edit.subtitleDblEdit')}
      onPointerDown={onPress}
      onDoubleClick={onEdit}
      className={`${words} z-10 text-white`}
      style={{ ...centredAt(clip), fontSize: `${SUBTITLE_SIZE}cqh`, textShadow: SHADOW }}
    >
      {clip.text || t('edit.subtitle')}
    </div>
  );
}

/** The subtitle's text edited where it shows; Escape or leaving the field ends the editing. */
export function SubtitleEditor({
  clip,
  onChange,
  onDone,
}: {
  clip: EditClip;
  onChange: (id: string, edit: (clip: EditClip) => EditClip) => void;
  onDone: () => void;
}) {
  const lines = clip.text.split('\n');
  const longest = Math.max(...lines.map((line) => line.length));
  return (
    <textarea
      data-overlay="subtitle-editor"
      autoFocus
      rows={clip.text.includes('\n') ? 2 : 1}
      value={clip.text}
      onChange={(e) => {
        const text = e.target.value;
        onChange(clip.id, (c) => ({ ...c, text }));
      }}
      onBlur={onDone}
      onKeyDown={(e) => {
        if (e.key !== 'Escape') return;
        e.preventDefault();
        onDone();
      }}
      onPointerDown={(e) => e.stopPropagation()}
      className="absolute z-20 resize-none rounded border border-accent bg-black/60 text-center font-semibold text-white outline-none"
      style={{ ...centredAt(clip), width: `${Math.max(8, longest + 4)}ch`, minWidth: '8rem', fontSize: `${SUBTITLE_SIZE}cqh` }}
    />
  );
}

export function TextOverlay({
  clip,
  selected,
  onPress,
}: {
  clip: EditClip;
  selected: boolean;
  onPress: (e: PointerEvent<HTMLElement>) => void;
}) {
  const t = useT();
  const params = parseTextParams(clip.text);
  // A caption without words renders nothing; its placeholder only shows where to grab it.
  const placeholder = params.content.trim() === '';
  return (
    <div
      data-overlay="text"
      onPointerDown={onPress}
      className={`${words} z-10 ${selected ? 'outline outline-1 outline-accent' : ''} ${placeholder ? 'opacity-50' : ''}`}
      style={{
        ...centredAt(clip),
        color: params.color,
        fontFamily: fontFamily(params.font),
        fontSize: `${params.size * 100}cqh`,
        textShadow: SHADOW,
      }}
    >
      {placeholder ? t('edit.textLabel') : params.content}
    </div>
  );
}

export interface MosaicOverlayProps {
  clip: EditClip;
  /** The box's width over its height. */
  aspect: number;
  selected: boolean;
  onMove: (e: PointerEvent<HTMLElement>) => void;
  onResize: (e: PointerEvent<HTMLElement>) => void;
}

/** The part of the picture a mosaic covers, where the renderer cuts it. */
export function MosaicOverlay({ clip, aspect, selected, onMove, onResize }: MosaicOverlayProps) {
  const t = useT();
  const params = parseMosaicParams(clip.text);
  // In units of the box height: the frame is `aspect` wide and 1 high.
  const area = mosaicArea(params, clip.pos_x, clip.pos_y, aspect, 1);
  const tile = pixelTile(params.strength);
  const fill =
    params.style === 'blur'
      ? { background: 'rgba(130, 130, 130, 0.4)' }
      : {
          background: `repeating-conic-gradient(rgba(255, 255, 255, 0.32) 0 25%, rgba(0, 0, 0, 0.32) 0 50%) 0 0 / ${tile}px ${tile}px`,
        };
  return (
    <div
      data-overlay="mosaic"
      onPointerDown={onMove}
      className={`absolute z-[15] cursor-move ${area.round ? 'rounded-full' : 'rounded'} ${selected ? 'outline outline-1 outline-accent' : ''}`}
      style={{
        left: `${(area.left / aspect) * 100}%`,
        top: `${area.top * 100}%`,
        width: `${(area.width / aspect) * 100}%`,
        height: `${area.height * 100}%`,
        ...fill,
      }}
    >
      <span className="pointer-events-none absolute top-0.5 left-1 text-[10px] text-white/80">{t('edit.mosaic')}</span>
      {selected && (
        <span
          data-overlay="mosaic-resize"
          onPointerDown={onResize}
          className="absolute -right-1.5 -bottom-1.5 h-3 w-3 cursor-nwse-resize rounded-full border border-black bg-accent"
        />
      )}
    </div>
  );
}
