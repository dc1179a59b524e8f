import type { ReactNode } from 'react';
import { useT } from '../../i18n/useT';
import { Slider } from '../../ui';
import { canDetachAudio } from './clipOpsModel';
import { FloatingMenu, MenuItem, type MenuPlace } from './FloatingMenu';
import { volumePercent } from './timelineModel';
import { TRANSITIONS, type EditorLists } from './timelineTypes';
import type { ClipOperations } from './useClipOperations';
import type { SubtitleSource } from './useTimelineCommands';

/** The one menu open at a time: a small menu of the toolbar or header, or a context menu. */
export type OpenMenu =
  | { kind: 'volume' | 'subtitles' | 'transAll' | 'episodeExport'; place: MenuPlace }
  | { kind: 'transition' | 'clip'; clipId: string; place: MenuPlace }
  | { kind: 'track'; idx: number; place: MenuPlace };

export interface EditorMenusProps {
  menu: OpenMenu;
  onClose: () => void;
  lists: EditorLists;
  selected: string | null;
  ops: ClipOperations;
  onSubtitles: (source: SubtitleSource) => void;
  /** The episode export menu's content. */
  episodeExport: ReactNode;
}

function TransitionChoices({ current, onChoose }: { current?: string; onChoose: (value: string) => void }) {
  const t = useT();
  return TRANSITIONS.map((value) => (
    <MenuItem key={value} active={value === current} onClick={() => onChoose(value)}>
      {t(`edit.trans.${value}`)}
    </MenuItem>
  ));
}

export function EditorMenus({ menu, onClose, lists, selected, ops, onSubtitles, episodeExport }: EditorMenusProps) {
  const t = useT();
  // Each entry closes the menu before it acts.
  const choose = (run: () => void) => () => {
    onClose();
    run();
  };
  const frame = (children: ReactNode, width?: number) => (
    <FloatingMenu place={menu.place} onClose={onClose} width={width}>
      {children}
    </FloatingMenu>
  );

  switch (menu.kind) {
    case 'volume': {
      const clip = lists.clips.find((c) => c.id === selected);
      if (!clip) return null;
      const percent = volumePercent(clip);
      return frame(
        <Slider
          label={t('edit.volume')}
          min={0}
          max={200}
          step={5}
          value={percent}
          onChange={(volume) => ops.setVolume(clip.id, volume)}
          readout={<span className="w-10 text-right font-mono">{percent}%</span>}
          className="gap-2 px-2 py-1.5 text-t2"
          trackClassName="w-32"
        />,
        220,
      );
    }
    case 'subtitles':
      return frame(
        <>
          <MenuItem hint={t('edit.subByAsrHint')} onClick={choose(() => onSubtitles('asr'))}>
            {t('edit.subByAsr')}
          </MenuItem>
          <MenuItem hint={t('edit.subByScriptHint')} onClick={choose(() => onSubtitles('script'))}>
            {t('edit.subByScript')}
          </MenuItem>
        </>,
        240,
      );
    case 'transAll':
      return frame(<TransitionChoices onChoose={(value) => choose(() => ops.transitionForAll(value))()} />);
    case 'transition': {
      const clip = lists.clips.find((c) => c.id === menu.clipId);
      if (!clip) return null;
      return frame(<TransitionChoices current={clip.transition} onChoose={(value) => choose(() => ops.setTransition(clip.id, value))()} />);
    }
    case 'clip': {
      const clip = lists.clips.find((c) => c.id === menu.clipId);
      if (!clip) return null;
      return frame(
        <>
          <MenuItem onClick={choose(() => ops.split(clip.id))}>{t('edit.split')}</MenuItem>
          <MenuItem onClick={choose(() => ops.duplicate(clip.id))}>{t('edit.ctxDuplicate')}</MenuItem>
          {canDetachAudio(clip) && <MenuItem onClick={choose(() => ops.detachAudio(clip.id))}>{t('edit.detachAudio')}</MenuItem>}
          <MenuItem onClick={choose(() => ops.closeGap(clip.id))}>{t('edit.closeGap')}</MenuItem>
          <MenuItem danger onClick={choose(() => ops.rippleDelete(clip.id, selected))}>
            {t('edit.rippleDelete')}
          </MenuItem>
          <MenuItem danger onClick={choose(() => ops.remove(clip.id, selected))}>
            {t('edit.delete')}
          </MenuItem>
        </>,
      );
    }
    case 'track': {
      const track = lists.tracks.find((tr) => tr.idx === menu.idx);
      if (!track) return null;
      return frame(
        <>
          <MenuItem onClick={choose(() => ops.toggleTrackLock(track.idx))}>{t(track.locked ? 'edit.unlock' : 'edit.lock')}</MenuItem>
          <MenuItem onClick={choose(() => ops.toggleTrackMute(track.idx))}>{t(track.muted ? 'edit.unmute' : 'edit.mute')}</MenuItem>
          <MenuItem onClick={choose(ops.addTrack)}>{t('edit.addTrack')}</MenuItem>
          <MenuItem danger onClick={choose(() => void ops.deleteTrack(track.idx))}>
            {t('edit.ctxDeleteTrack')}
          </MenuItem>
        </>,
      );
    }
    case 'episodeExport':
      return frame(episodeExport, 288);
  }
}
