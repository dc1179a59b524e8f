import { localId } from './clipIdModel';
import { DEFAULT_MOSAIC_TEXT, defaultTextParams } from './overlayParamsModel';
import { clipEnd, timelineLength } from './timelineModel';
import { CLIP_DEFAULTS } from '../../bridge/api/edit';
import type { EditClip, ImportedAudio } from '../../bridge/types';
import type { EditorLists } from './timelineTypes';
import { idxBelow, newTrack, trackOfKind } from './trackModel';

// Clips the editor makes: imported videos and music, text captions and mosaic boxes. Each
// returns the lists with the new clip appended, and the new clip's id to select.

export type AddedClip = EditorLists & { selected: string };

/** Below this a probed duration is taken as unknown. */
const MIN_PROBED_S = 0.1;
const VIDEO_FALLBACK_S = 5;
const MUSIC_FALLBACK_S = 10;

/** What the user adds starts centred on the frame; the native side's own clips (auto-import, subtitles) keep the lower default. */
const ADDED_POS_Y = 0.5;

function blankClip(id: string, track: number, start: number): EditClip {
  return {
    ...CLIP_DEFAULTS,
    id,
    take_id: '',
    file_path: '',
    src_duration: 0,
    track,
    start_s: start,
    in_s: 0,
    out_s: null,
    pos_y: ADDED_POS_Y,
  };
}

function fileClip(id: string, track: number, start: number, imported: ImportedAudio, fallback: number): EditClip {
  const length = imported.duration > MIN_PROBED_S ? imported.duration : fallback;
  return { ...blankClip(id, track, start), file_path: imported.file_path, src_duration: length, out_s: length };
}

/**
 * The track an imported video joins: the lowest track holding picture clips, else the first
 * video track, else 0.
 */
function videoTrack({ clips, tracks }: EditorLists): number {
  let lowest: number | undefined;
  for (const clip of clips) if (clip.kind === 'av' && (lowest === undefined || clip.track < lowest)) lowest = clip.track;
  return lowest ?? tracks.find((t) => t.kind === 'video')?.idx ?? 0;
}

/** An imported video appended after the last clip of the picture track. */
export function addImportedVideo(lists: EditorLists, imported: ImportedAudio, now: number): AddedClip {
  const track = videoTrack(lists);
  let start = 0;
  for (const clip of lists.clips) if (clip.track === track) start = Math.max(start, clipEnd(clip));
  const clip = fileClip(localId('vid-', now, lists.clips), track, start, imported, VIDEO_FALLBACK_S);
  return { clips: [...lists.clips, clip], tracks: lists.tracks, selected: clip.id };
}

/** Imported music at 0 on a new audio track of its own, below every other track. */
export function addImportedMusic(lists: EditorLists, imported: ImportedAudio, now: number): AddedClip {
  const track = newTrack(idxBelow(lists.tracks), 'audio');
  const clip = { ...fileClip(localId('bgm-', now, lists.clips), track.idx, 0, imported, MUSIC_FALLBACK_S), kind: 'audio' };
  return { clips: [...lists.clips, clip], tracks: [...lists.tracks, track], selected: clip.id };
}

/**
 * An overlay clip at the playhead (pulled back to leave at least 1 s before the timeline's end),
 * 1 to 3 s long, on the first track of its kind; overlapping what lies there is allowed.
 */
function addOverlay(lists: EditorLists, kind: 'text' | 'mosaic', text: string, playhead: number, now: number): AddedClip {
  const { tracks, idx } = trackOfKind(lists.tracks, kind);
  const length = timelineLength(lists.clips);
  const start = Math.min(playhead, Math.max(0, length - 1));
  const duration = Math.min(3, Math.max(1, length - start));
  const clip = { ...blankClip(localId(`${kind}-`, now, lists.clips), idx, start), kind, text, out_s: duration };
  return { clips: [...lists.clips, clip], tracks, selected: clip.id };
}

/** A text caption showing `content` (the translated default word). */
export function addTextClip(lists: EditorLists, content: string, playhead: number, now: number): AddedClip {
  return addOverlay(lists, 'text', defaultTextParams(content), playhead, now);
}

export function addMosaicClip(lists: EditorLists, playhead: number, now: number): AddedClip {
  return addOverlay(lists, 'mosaic', DEFAULT_MOSAIC_TEXT, playhead, now);
}
