import { useMemo } from 'react';
import type { EditClip, EditTrack } from '../../bridge/types';
import { t } from '../../i18n/useT';
import { requestConfirm } from '../../stores/confirm';
import { showToast } from '../../stores/toast';
import { addMosaicClip, addTextClip } from './addClipModel';
import { closeGap, deleteClip, detachAudio, duplicateClip, rippleDelete, setClipVolume, splitClip, toggleClipMute } from './clipOpsModel';
import { lockedTracks, updateClip } from './timelineModel';
import { addTrack, deleteTrack, toggleTrackLock, toggleTrackMute, trackHasClips } from './trackModel';
import { setTransition, transitionForAll } from './transitionModel';
import type { EditorLists } from './timelineTypes';
import type { TimelineState } from './useTimeline';

export type ClipOperations = ReturnType<typeof useClipOperations>;

/**
 * The editing operations of the toolbar, the track headers, the menus and the preview. Each
 * works on the lists as they are when it runs and takes effect at once; nothing is stored
 * until the editor saves.
 */
export function useClipOperations(timeline: TimelineState, select: (id: string | null) => void, playhead: () => number) {
  const { current, update } = timeline;

  return useMemo(() => {
    const setClips = (clips: EditClip[]) => update((lists) => ({ ...lists, clips }));
    const setLists = (lists: EditorLists) => update(() => lists);
    const setTracks = (edit: (tracks: EditTrack[]) => EditTrack[]) => update((lists) => ({ ...lists, tracks: edit(lists.tracks) }));
    return {
      /** Any change of one clip (position, text, parameters) made in place. */
      change: (id: string, edit: (clip: EditClip) => EditClip) => setClips(updateClip(current().clips, id, edit)),
      split: (id: string) => {
        const split = splitClip(current().clips, lockedTracks(current().tracks), id, playhead(), Date.now());
        if (!split) return;
        setClips(split.clips);
        select(split.selected);
      },
      remove: (id: string, selected: string | null) => {
        setClips(deleteClip(current().clips, id));
        if (selected === id) select(null);
      },
      duplicate: (id: string) => {
        const copy = duplicateClip(current().clips, id, Date.now());
        if (!copy) return;
        setClips(copy.clips);
        select(copy.selected);
      },
      rippleDelete: (id: string, selected: string | null) => {
        setClips(rippleDelete(current().clips, lockedTracks(current().tracks), id));
        if (selected === id) select(null);
      },
      closeGap: (id: string) => setClips(closeGap(current().clips, lockedTracks(current().tracks), id)),
      detachAudio: (id: string) => {
        const detached = detachAudio(current(), id, Date.now());
        if (!detached) return;
        const { selected, ...lists } = detached;
        setLists(lists);
        select(selected);
        showToast(t('edit.audioDetached'), 'success');
      },
      toggleMute: (id: string) => setClips(toggleClipMute(current().clips, id)),
      setVolume: (id: string, percent: number) => setClips(setClipVolume(current().clips, id, percent)),
      setTransition: (id: string, transition: string) => setClips(setTransition(current().clips, id, transition)),
      transitionForAll: (transition: string) => setClips(transitionForAll(current().clips, transition)),
      addText: () => {
        const { selected, ...lists } = addTextClip(current(), t('edit.textDefault'), playhead(), Date.now());
        setLists(lists);
        select(selected);
      },
      addMosaic: () => {
        const { selected, ...lists } = addMosaicClip(current(), playhead(), Date.now());
        setLists(lists);
        select(selected);
      },
      addTrack: () => setTracks(addTrack),
      toggleTrackLock: (idx: number) => setTracks((tracks) => toggleTrackLock(tracks, idx)),
      toggleTrackMute: (idx: number) => setTracks((tracks) => toggleTrackMute(tracks, idx)),
      deleteTrack: async (idx: number) => {
        if (trackHasClips(current().clips, idx) && !(await requestConfirm({ message: t('edit.delTrackConfirm'), danger: true }))) return;
        setLists(deleteTrack(current(), idx));
      },
    };
  }, [current, update, select, playhead]);
}
