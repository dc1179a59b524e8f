import type { ClipInput, EditClip, EditTrack, Timeline, TrackInput } from '../../bridge/types';
import type { EditorLists } from './timelineTypes';
import { newTrack } from './trackModel';

// Between the stored timeline (edit_get and friends, edit_save) and the lists the editor edits.

/** The lists a stored timeline gives the editor; a timeline without tracks shows one video track 0. */
export function fromStored(timeline: Timeline): EditorLists {
  return {
    clips: timeline.clips.map((c) => ({ ...c })),
    tracks: timeline.tracks.length > 0 ? timeline.tracks.map((t) => ({ ...t })) : [newTrack(0, 'video')],
  };
}

/** A clip as edit_save takes it: every member but the id, the source length as duration_s. */
export function toClipInput(clip: EditClip): ClipInput {
  return {
    take_id: clip.take_id,
    file_path: clip.file_path,
    duration_s: clip.src_duration,
    track: clip.track,
    start_s: clip.start_s,
    in_s: clip.in_s,
    out_s: clip.out_s,
    transition: clip.transition,
    transition_dur: clip.transition_dur,
    volume: clip.volume,
    muted: clip.muted,
    kind: clip.kind,
    text: clip.text,
    pos_x: clip.pos_x,
    pos_y: clip.pos_y,
  };
}

export function toTrackInput(track: EditTrack): TrackInput {
  return { idx: track.idx, kind: track.kind, locked: track.locked, muted: track.muted };
}

/** The arguments of edit_save (besides the project id), in list order. */
export function toSaveArgs(lists: EditorLists): { clips: ClipInput[]; tracks: TrackInput[] } {
  return { clips: lists.clips.map(toClipInput), tracks: lists.tracks.map(toTrackInput) };
}
