import { CLIP_DEFAULTS } from '../../bridge/api/edit';
import type { EditClip, EditTrack } from '../../bridge/types';

// Small builders for the model tests: a clip is named by its id, track, start and length.

export function clip(id: string, track: number, start: number, length: number, extra: Partial<EditClip> = {}): EditClip {
  return {
    ...CLIP_DEFAULTS,
    id,
    take_id: '',
    file_path: `upload/${id}.mp4`,
    src_duration: length,
    track,
    start_s: start,
    in_s: 0,
    out_s: length,
    ...extra,
  };
}

/** An overlay clip (subtitle, text or mosaic): no file, no source length. */
export function overlay(id: string, kind: string, track: number, start: number, length: number): EditClip {
  return clip(id, track, start, length, { kind, file_path: '', src_duration: 0 });
}

export function track(idx: number, kind = 'video', locked = 0): EditTrack {
  return { idx, kind, locked, muted: 0 };
}

/** The starts of the clips by id, for comparing whole timelines at a glance. */
export function starts(clips: readonly EditClip[]): Record<string, number> {
  return Object.fromEntries(clips.map((c) => [c.id, Math.round(c.start_s * 1000) / 1000]));
}
