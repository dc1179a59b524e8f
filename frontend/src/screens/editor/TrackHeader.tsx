import type { MouseEvent, ReactNode } from 'react';
import { Lock, LockOpen, Volume2, VolumeX } from 'lucide-react';
import type { EditTrack } from '../../bridge/types';
import { useT } from '../../i18n/useT';
import { IconButton } from '../../ui';
import { ROW_HEIGHT } from './timelineModel';

export interface TrackHeaderProps {
  track: EditTrack;
  onMenu: (e: MouseEvent) => void;
  onToggleLock: (idx: number) => void;
  onToggleMute: (idx: number) => void;
}

/** "T" and the track's idx, with its lock and mute toggles; a right click opens the track menu. */
export function TrackHeader({ track, onMenu, onToggleLock, onToggleMute }: TrackHeaderProps) {
  const t = useT();
  const locked = track.locked !== 0;
  const muted = track.muted !== 0;
  return (
    <div
      data-track-header={track.idx}
      onContextMenu={onMenu}
      className="flex items-center gap-1 border-b border-hair px-2"
      style={{ height: ROW_HEIGHT }}
    >
      <span title={t('edit.trackCtxHint')} className="flex-1 font-mono text-[12px] text-t2">
        T{track.idx}
      </span>
      <TrackToggle label={t('edit.lock')} on={locked} onTone="text-accent" onClick={() => onToggleLock(track.idx)}>
        {locked ? <Lock size={13} /> : <LockOpen size={13} />}
      </TrackToggle>
      <TrackToggle label={t('edit.mute')} on={muted} onTone="text-err" onClick={() => onToggleMute(track.idx)}>
        {muted ? <VolumeX size={13} /> : <Volume2 size={13} />}
      </TrackToggle>
    </div>
  );
}

function TrackToggle(props: { label: string; on: boolean; onTone: string; onClick: () => void; children: ReactNode }) {
  return (
    <IconButton
      label={props.label}
      pressed={props.on}
      onClick={props.onClick}
      className={`rounded p-1 hover:bg-navsel ${props.on ? props.onTone : 'text-t4'}`}
    >
      {props.children}
    </IconButton>
  );
}
