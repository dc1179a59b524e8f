import { useRef, useState, type PointerEvent, type RefObject } from 'react';
import type { EditClip } from '../../bridge/types';
import { MosaicOverlay, SubtitleEditor, SubtitleOverlay, TextOverlay } from './PreviewOverlays';
import { parseMosaicParams, resizedMosaic, withMosaicParams } from './overlayParamsModel';
import { capturePointer, releasePointer } from './pointerCapture';
import { boxFraction, overlaysAt } from './previewModel';

export interface PreviewProps {
  clips: EditClip[];
  playhead: number;
  selected: string | null;
  aspect: number;
  videoRef: RefObject<HTMLVideoElement | null>;
  onVideoSize: (width: number, height: number) => void;
  onSelect: (id: string) => void;
  onChange: (id: string, edit: (clip: EditClip) => EditClip) => void;
}

type MosaicOperation = { id: string; mode: 'move' | 'resize' } | null;

/**
 * The picture at the playhead in a box of the video's aspect, with the subtitle, text and
 * mosaic clips there drawn over it; each can be moved on the picture, a subtitle edited in
 * place, a mosaic resized by its corner.
 */
export function Preview({ clips, playhead, selected, aspect, videoRef, onVideoSize, onSelect, onChange }: PreviewProps) {
  const box = useRef<HTMLDivElement>(null);
  /** The subtitle or caption being moved on the picture. */
  const moving = useRef<string | null>(null);
  const mosaic = useRef<MosaicOperation>(null);
  const [editing, setEditing] = useState<string | null>(null);
  const { subtitle, texts, mosaics } = overlaysAt(clips, playhead);

  const startMove = (id: string, e: PointerEvent<HTMLElement>) => {
    e.stopPropagation();
    onSelect(id);
    capturePointer(e);
    moving.current = id;
  };
  const startMosaic = (id: string, mode: 'move' | 'resize', e: PointerEvent<HTMLElement>) => {
    e.stopPropagation();
    onSelect(id);
    capturePointer(e);
    mosaic.current = { id, mode };
  };

  const onPointerMove = (e: PointerEvent) => {
    const rect = box.current?.getBoundingClientRect();
    if (!rect) return;
    const x = boxFraction(e.clientX, rect.left, rect.width);
    const y = boxFraction(e.clientY, rect.top, rect.height);
    const operation = mosaic.current;
    if (moving.current) onChange(moving.current, (c) => ({ ...c, pos_x: x, pos_y: y }));
    else if (operation?.mode === 'move') onChange(operation.id, (c) => ({ ...c, pos_x: x, pos_y: y }));
    else if (operation?.mode === 'resize')
      onChange(operation.id, (c) => ({
        ...c,
        text: withMosaicParams(c.text, resizedMosaic(parseMosaicParams(c.text), c.pos_x, c.pos_y, x, y)),
      }));
  };

  const onPointerUp = (e: PointerEvent) => {
    moving.current = null;
    mosaic.current = null;
    releasePointer(e);
  };

  // The box keeps the video's aspect at the panel's full height, or its full width when narrower.
  const frame = { width: `min(100cqw, calc(100cqh * ${aspect}))`, height: `min(100cqh, calc(100cqw / ${aspect}))` };
  return (
    <div data-testid="preview" className="relative min-h-0 flex-[1.2] overflow-hidden rounded-xl bg-black [container-type:size]">
      <div className="absolute inset-0 flex items-center justify-center">
        <div
          ref={box}
          data-testid="preview-box"
          className="relative overflow-hidden [container-type:size]"
          style={frame}
          onPointerMove={onPointerMove}
          onPointerUp={onPointerUp}
          onPointerCancel={onPointerUp}
        >
          <video
            ref={videoRef}
            playsInline
            className="absolute inset-0 h-full w-full object-contain"
            onLoadedMetadata={(e) => onVideoSize(e.currentTarget.videoWidth, e.currentTarget.videoHeight)}
          />
          {texts.map((clip) => (
            <TextOverlay key={clip.id} clip={clip} selected={clip.id === selected} onPress={(e) => startMove(clip.id, e)} />
          ))}
          {subtitle &&
            (editing === subtitle.id ? (
              <SubtitleEditor clip={subtitle} onChange={onChange} onDone={() => setEditing(null)} />
            ) : (
              <SubtitleOverlay
                clip={subtitle}
                onPress={(e) => startMove(subtitle.id, e)}
                onEdit={() => {
                  moving.current = null;
                  onSelect(subtitle.id);
                  setEditing(subtitle.id);
                }}
              />
            ))}
          {mosaics.map((clip) => (
            <MosaicOverlay
              key={clip.id}
              clip={clip}
              aspect={aspect}
              selected={clip.id === selected}
              onMove={(e) => startMosaic(clip.id, 'move', e)}
              onResize={(e) => startMosaic(clip.id, 'resize', e)}
            />
          ))}
        </div>
      </div>
    </div>
  );
}
