import type { EditClip } from '../../bridge/types';
import { clipEnd } from './timelineModel';

// Clips that overlap on one track share its row in lanes, one above the other, so that none
// hides another: each stays visible and can be grabbed.

export interface Lane {
  /** The clip's lane in its row, from the top. */
  lane: number;
  /** How many lanes its row has. */
  lanes: number;
}

const ALONE: Lane = { lane: 0, lanes: 1 };

/** Each clip's lane: the first one free at its start, in the order of the starts. */
export function clipLanes(clips: readonly EditClip[]): Map<string, Lane> {
  const byTrack = new Map<number, EditClip[]>();
  for (const clip of clips) byTrack.set(clip.track, [...(byTrack.get(clip.track) ?? []), clip]);
  const lanes = new Map<string, Lane>();
  for (const row of byTrack.values()) {
    const ends: number[] = [];
    const placed = [...row]
      .sort((a, b) => a.start_s - b.start_s)
      .map((clip) => {
        let lane = ends.findIndex((end) => end <= clip.start_s);
        if (lane < 0) lane = ends.length;
        ends[lane] = clipEnd(clip);
        return [clip.id, lane] as const;
      });
    for (const [id, lane] of placed) lanes.set(id, ends.length > 1 ? { lane, lanes: ends.length } : ALONE);
  }
  return lanes;
}

export const laneOf = (lanes: Map<string, Lane>, id: string): Lane => lanes.get(id) ?? ALONE;
