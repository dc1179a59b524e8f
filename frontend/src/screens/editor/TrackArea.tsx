import { useCallback, useLayoutEffect, useMemo, useRef, useState, type MouseEvent, type PointerEvent } from 'react';
import type { EditClip, EditTrack } from '../../bridge/types';
import { useT } from '../../i18n/useT';
import { IconButton } from '../../ui';
import { ClipBlock } from './ClipBlock';
import { dragScene, dragShift, draggedClip, pointerTime, startDrag, type DragMode, type DragRecord, type DragScene } from './dragModel';
import { atPointer, type MenuPlace } from './FloatingMenu';
import { capturePointer, releasePointer } from './pointerCapture';
import { clipLanes, laneOf } from './laneModel';
import { Ruler } from './Ruler';
import { TrackHeader } from './TrackHeader';
import { TransitionMarker } from './TransitionMarker';
import {
  clipsInView,
  contentWidth,
  framePaths,
  keptRange,
  HEADER_WIDTH,
  ROW_HEIGHT,
  RULER_HEIGHT,
  timelineLength,
  tracksInDisplayOrder,
  updateClip,
  visibleRange,
} from './timelineModel';
import { atTime, zoomScale } from './timeScale';
import type { EditorLists } from './timelineTypes';
import { transitionMarkers } from './transitionModel';
import { useClipFrames } from './useClipFrames';
import { useZoom, type ZoomStore } from './zoomStore';

export interface TrackAreaProps {
  lists: EditorLists;
  locked: ReadonlySet<number>;
  zoomStore: ZoomStore;
  playhead: number;
  selected: string | null;
  mediaReady: boolean;
  onSelect: (id: string) => void;
  onSeek: (t: number) => void;
  onEdit: (edit: (lists: EditorLists) => EditorLists) => void;
  onClipMenu: (clip: EditClip, place: MenuPlace) => void;
  onTrackMenu: (idx: number, place: MenuPlace) => void;
  onEditSubtitle: (id: string) => void;
  onTransitionMenu: (clipId: string, anchor: Element) => void;
  onToggleLock: (idx: number) => void;
  onToggleMute: (idx: number) => void;
  onAddTrack: () => void;
}

/** A drag under way: the pressed block is moved on screen, and the timeline changes on release. */
interface ActiveDrag {
  record: DragRecord;
  scene: DragScene;
  block: HTMLElement;
  /** The block's width as drawn, given back on release. */
  width: string;
  moved: EditClip | null;
}

/**
 * The tracks: a sticky header column, the ruler, one row per track (highest idx on top) and the
 * playhead, scrolling both ways. Only the clips near the scrolled view are drawn, so a long
 * timeline costs no more than the part of it on screen; a zoom changes one CSS variable, and a
 * drag moves one block until the pointer is released.
 */
export function TrackArea(props: TrackAreaProps) {
  const { lists, locked, zoomStore, playhead, selected, mediaReady, onSelect, onSeek, onEdit, onClipMenu, onTrackMenu } = props;
  const zoom = useZoom(zoomStore);
  const t = useT();
  const scroller = useRef<HTMLDivElement>(null);
  const content = useRef<HTMLDivElement>(null);
  const [view, setView] = useState({ left: 0, width: 0 });
  const drag = useRef<ActiveDrag | null>(null);
  const draggingPlayhead = useRef(false);

  const rows = useMemo(() => tracksInDisplayOrder(lists.tracks), [lists.tracks]);
  const length = timelineLength(lists.clips);
  const width = contentWidth(length, zoom);
  // The range of clips drawn, kept over small zooms (see keptRange).
  const needed = visibleRange(view.left, view.width, HEADER_WIDTH, zoom);
  const [range, setRange] = useState(needed);
  const kept = keptRange(range, needed);
  if (kept !== range) setRange(kept);
  const drawn = clipsInView(lists.clips, range);
  const markers = useMemo(() => transitionMarkers(lists.clips), [lists.clips]);
  const lanes = useMemo(() => clipLanes(lists.clips), [lists.clips]);
  const frames = useClipFrames(framePaths(drawn), mediaReady);

  // What the pointer handlers read, without making the clip blocks' handlers change.
  const state = useRef({ zoom, playhead, rows, locked, clips: lists.clips });
  useLayoutEffect(() => {
    state.current = { zoom, playhead, rows, locked, clips: lists.clips };
  }, [zoom, playhead, rows, locked, lists.clips]);

  useLayoutEffect(() => {
    const element = scroller.current;
    if (!element) return;
    const measure = () => setView({ left: element.scrollLeft, width: element.clientWidth });
    measure();
    const observer = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(measure);
    observer?.observe(element);
    return () => observer?.disconnect();
  }, []);

  const timeAt = useCallback(
    (clientX: number) => pointerTime(clientX, content.current?.getBoundingClientRect().left ?? 0, state.current.zoom),
    [],
  );
  const onRulerSeek = useCallback((e: MouseEvent) => onSeek(timeAt(e.clientX)), [onSeek, timeAt]);

  const onPress = useCallback(
    (clip: EditClip, mode: DragMode, e: PointerEvent<HTMLElement>) => {
      onSelect(clip.id);
      const record = startDrag(clip, mode, e.clientX, state.current.locked);
      const scene = record && dragScene(state.current.clips, clip.id);
      const block = e.currentTarget.closest<HTMLElement>('[data-clip]');
      if (!record || !scene || !block) return;
      capturePointer(e);
      drag.current = { record, scene, block, width: block.style.width, moved: null };
    },
    [onSelect],
  );

  const onMenu = useCallback(
    (clip: EditClip, e: MouseEvent) => {
      e.preventDefault();
      e.stopPropagation();
      onSelect(clip.id);
      onClipMenu(clip, atPointer(e.clientX, e.clientY));
    },
    [onSelect, onClipMenu],
  );

  const onPointerMove = (e: PointerEvent) => {
    if (draggingPlayhead.current) {
      onSeek(timeAt(e.clientX));
      return;
    }
    const active = drag.current;
    const top = content.current?.getBoundingClientRect().top;
    if (!active || top === undefined) return;
    const { zoom, playhead, rows, locked } = state.current;
    const moved = draggedClip(active.scene, active.record, e.clientX, e.clientY, { zoom, playhead, rows, locked, contentTop: top });
    const shift = dragShift(active.scene.clip, moved, zoom, rows);
    active.moved = moved;
    active.block.style.translate = `${shift.x}px ${shift.y}px`;
    active.block.style.width = `${shift.width}px`;
    active.block.style.zIndex = '30';
  };

  const onPointerUp = (e: PointerEvent) => {
    const active = drag.current;
    if (active || draggingPlayhead.current) releasePointer(e);
    drag.current = null;
    draggingPlayhead.current = false;
    if (!active?.moved) return;
    // The block goes back to what the render drew; the changed timeline then draws it anew.
    Object.assign(active.block.style, { translate: '', width: active.width, zIndex: '' });
    const moved = active.moved;
    onEdit((l) => ({ ...l, clips: updateClip(l.clips, moved.id, () => moved) }));
  };

  const trackMenu = (track: EditTrack) => (e: MouseEvent) => {
    e.preventDefault();
    onTrackMenu(track.idx, atPointer(e.clientX, e.clientY));
  };

  const contentHeight = RULER_HEIGHT + rows.length * ROW_HEIGHT;
  return (
    <div
      ref={scroller}
      data-testid="track-area"
      className="relative min-h-0 flex-1 overflow-auto rounded-xl border border-line bg-card-deep"
      onScroll={(e) => setView({ left: e.currentTarget.scrollLeft, width: e.currentTarget.clientWidth })}
      onPointerMove={onPointerMove}
      onPointerUp={onPointerUp}
      onPointerCancel={onPointerUp}
    >
      <div className="flex" style={{ width: HEADER_WIDTH + width }}>
        <div className="sticky left-0 z-20 shrink-0 border-r border-line bg-side" style={{ width: HEADER_WIDTH }}>
          <div style={{ height: RULER_HEIGHT }} />
          {rows.map((track) => (
            <TrackHeader
              key={track.idx}
              track={track}
              onMenu={trackMenu(track)}
              onToggleLock={props.onToggleLock}
              onToggleMute={props.onToggleMute}
            />
          ))}
          <IconButton
            label={t('edit.addTrack')}
            onClick={props.onAddTrack}
            className="m-1 w-[84px] rounded-md border border-dashed border-line-btn py-1 text-[12px] text-t3 hover:text-t1"
          >
            +
          </IconButton>
        </div>
        <div ref={content} className="relative shrink-0" style={{ width, height: contentHeight, ...zoomScale(zoom) }}>
          <Ruler length={length} zoom={zoom} onSeek={onRulerSeek} />
          {rows.map((track, row) => (
            <div
              key={track.idx}
              data-track={track.idx}
              onContextMenu={trackMenu(track)}
              className="absolute inset-x-0 border-b border-hair"
              style={{ top: RULER_HEIGHT + row * ROW_HEIGHT, height: ROW_HEIGHT }}
            >
              {(drawn.get(track.idx) ?? []).map((clip) => (
                <ClipBlock
                  key={clip.id}
                  clip={clip}
                  frame={frames.get(clip.file_path) ?? ''}
                  selected={clip.id === selected}
                  locked={locked.has(track.idx)}
                  lane={laneOf(lanes, clip.id)}
                  onPress={onPress}
                  onMenu={onMenu}
                  onEditSubtitle={props.onEditSubtitle}
                />
              ))}
              {(drawn.get(track.idx) ?? [])
                .filter((clip) => markers.has(clip.id))
                .map((clip) => (
                  <TransitionMarker key={clip.id} clip={clip} onOpen={props.onTransitionMenu} />
                ))}
            </div>
          ))}
          <div
            data-testid="playhead"
            className="pointer-events-none absolute top-0 z-10 w-px bg-accent"
            style={{ left: atTime(playhead), height: contentHeight }}
          >
            <span
              onPointerDown={(e) => {
                e.stopPropagation();
                capturePointer(e);
                draggingPlayhead.current = true;
              }}
              className="pointer-events-auto absolute -top-px left-[-5px] h-3 w-[11px] cursor-ew-resize rounded-b-sm bg-accent"
            />
          </div>
        </div>
      </div>
    </div>
  );
}
