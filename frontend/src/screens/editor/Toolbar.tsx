import {
  Captions,
  Film,
  Grid3x3,
  Music,
  Pause,
  Play,
  Scissors,
  Split,
  Trash2,
  Type,
  Volume2,
  VolumeX,
  Wand2,
  ZoomIn,
  ZoomOut,
} from 'lucide-react';
import { useRef } from 'react';
import type { EditClip } from '../../bridge/types';
import { useT } from '../../i18n/useT';
import { canDetachAudio, hasSound } from './clipOpsModel';
import { MosaicParamBar, TextParamBar } from './ParamBars';
import { formatClock, timelineLength, volumePercent } from './timelineModel';
import type { EditorLists } from './timelineTypes';
import { IconsOnly, ToolButton } from './ToolButton';
import { useLabelsFit } from './useLabelsFit';
import { countAv } from './transitionModel';
import type { Busy } from './useTimelineCommands';

export type ToolbarMenu = 'volume' | 'subtitles' | 'transAll';

export interface ToolbarProps {
  lists: EditorLists;
  selected: EditClip | undefined;
  busy: Busy;
  playing: boolean;
  playhead: number;
  onPlay: () => void;
  onPause: () => void;
  onSplit: (id: string) => void;
  onDelete: (id: string) => void;
  onDetachAudio: (id: string) => void;
  onToggleMute: (id: string) => void;
  onZoomIn: () => void;
  onZoomOut: () => void;
  onUploadVideo: () => void;
  onAddText: () => void;
  onMusic: () => void;
  onAddMosaic: () => void;
  onChangeClip: (id: string, edit: (clip: EditClip) => EditClip) => void;
  onOpenMenu: (menu: ToolbarMenu, anchor: HTMLElement) => void;
}

/**
 * The editing bar between the preview and the tracks, on one line (its buttons drop their labels
 * where they would not fit), with the selected text's or mosaic's parameters on a line below.
 */
export function Toolbar(props: ToolbarProps) {
  const { lists, selected, busy, playing, playhead } = props;
  const t = useT();
  const icon = 14;
  const idle = busy === 'none';
  const withSound = hasSound(selected);
  const avCount = countAv(lists.clips);
  const act = (run: (id: string) => void) => () => selected && run(selected.id);
  const bar = useRef<HTMLDivElement>(null);
  const buttons = useRef<HTMLDivElement>(null);
  const labelsFit = useLabelsFit(bar, buttons);
  return (
    <div data-testid="toolbar" className="flex flex-col gap-1.5">
      <IconsOnly.Provider value={!labelsFit}>
        <div ref={bar} className="flex items-center overflow-hidden">
          <div ref={buttons} className="flex shrink-0 items-center gap-1.5">
            <ToolButton
              icon={playing ? <Pause size={icon} /> : <Play size={icon} />}
              label={t(playing ? 'edit.pause' : 'edit.playAll')}
              action={playing ? 'pause' : 'play'}
              onClick={playing ? props.onPause : props.onPlay}
            />
            <ToolButton icon={<Scissors size={icon} />} label={t('edit.split')} disabled={!selected} onClick={act(props.onSplit)} />
            <ToolButton icon={<Trash2 size={icon} />} label={t('edit.delete')} danger disabled={!selected} onClick={act(props.onDelete)} />
            <ToolButton
              icon={<Split size={icon} />}
              label={t('edit.detachAudio')}
              disabled={!canDetachAudio(selected)}
              onClick={act(props.onDetachAudio)}
            />
            <ToolButton
              icon={selected?.muted ? <Volume2 size={icon} /> : <VolumeX size={icon} />}
              label={t(selected?.muted ? 'edit.unmuteClip' : 'edit.muteClip')}
              action={selected?.muted ? 'unmute' : 'mute'}
              disabled={!withSound}
              onClick={act(props.onToggleMute)}
            />
            <ToolButton
              icon={<Volume2 size={icon} />}
              label={selected ? `${volumePercent(selected)}%` : t('edit.volume')}
              title={t('edit.volume')}
              disabled={!withSound}
              onClick={(anchor) => props.onOpenMenu('volume', anchor)}
            />
            <ToolButton icon={<ZoomOut size={icon} />} title={t('edit.zoomOut')} onClick={props.onZoomOut} />
            <ToolButton icon={<ZoomIn size={icon} />} title={t('edit.zoomIn')} onClick={props.onZoomIn} />
            <ToolButton icon={<Film size={icon} />} label={t('edit.uploadVideo')} disabled={!idle} onClick={props.onUploadVideo} />
            <ToolButton icon={<Type size={icon} />} label={t('edit.addText')} onClick={props.onAddText} />
            <ToolButton
              icon={<Music size={icon} />}
              label={t('edit.bgm')}
              disabled={!idle}
              spinning={busy === 'importing'}
              onClick={props.onMusic}
            />
            <ToolButton icon={<Grid3x3 size={icon} />} label={t('edit.mosaic')} disabled={avCount === 0} onClick={props.onAddMosaic} />
            <ToolButton
              icon={<Captions size={icon} />}
              label={t('edit.autoSubtitle')}
              disabled={!idle || lists.clips.length === 0}
              spinning={busy === 'subtitles'}
              onClick={(anchor) => props.onOpenMenu('subtitles', anchor)}
            />
            <ToolButton
              icon={<Wand2 size={icon} />}
              label={t('edit.transAll')}
              disabled={!idle || avCount < 2}
              onClick={(anchor) => props.onOpenMenu('transAll', anchor)}
            />
          </div>
          <span data-testid="clock" className="ml-auto shrink-0 pl-2 font-mono text-[12px] whitespace-nowrap text-t3">
            {formatClock(playhead)} / {formatClock(timelineLength(lists.clips))}
          </span>
        </div>
      </IconsOnly.Provider>
      {selected?.kind === 'text' && <TextParamBar clip={selected} onChange={props.onChangeClip} />}
      {selected?.kind === 'mosaic' && <MosaicParamBar clip={selected} onChange={props.onChangeClip} />}
    </div>
  );
}
