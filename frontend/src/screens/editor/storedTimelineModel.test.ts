// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { fromStored, toSaveArgs } from './storedTimelineModel';
import type { Timeline } from '../../bridge/types';

// An answer of edit_get as the native side writes it.
const STORED: Timeline = JSON.parse(`{
  "clips": [
    {"id":"0190a1b2-0000-7000-8000-000000000001","take_id":"t1","file_path":"p/episodes/e/shots/s/takes/x.mp4",
     "src_duration":6.5,"track":0,"start_s":0.0,"in_s":0.0,"out_s":null,"transition":"none","transition_dur":0.5,
     "volume":1.0,"muted":0,"kind":"av","text":"","pos_x":0.5,"pos_y":0.88},
    {"id":"0190a1b2-0000-7000-8000-000000000002","take_id":"","file_path":"","src_duration":0.0,"track":3,
     "start_s":1.25,"in_s":0.0,"out_s":3.0,"transition":"none","transition_dur":0.5,"volume":1.0,"muted":0,
     "kind":"text","text":"{\\"content\\":\\"Hi\\"}","pos_x":0.4,"pos_y":0.2}
  ],
  "tracks": [{"idx":0,"kind":"video","locked":1,"muted":0},{"idx":3,"kind":"text","locked":0,"muted":1}]
}`);

describe('fromStored', () => {
  it('keeps the stored clips and tracks as they are', () => {
    expect(fromStored(STORED)).toEqual(STORED);
  });

  it('shows one video track 0 for a timeline without tracks', () => {
    expect(fromStored({ clips: [], tracks: [] }).tracks).toEqual([{ idx: 0, kind: 'video', locked: 0, muted: 0 }]);
  });
});

describe('toSaveArgs', () => {
  it('sends every clip member but the id, the source length as duration_s, in list order', () => {
    const args = toSaveArgs({ ...fromStored(STORED), clips: [...STORED.clips].reverse() });
    expect(Object.keys(args.clips[0])).toEqual([
      'take_id',
      'file_path',
      'duration_s',
      'track',
      'start_s',
      'in_s',
      'out_s',
      'transition',
      'transition_dur',
      'volume',
      'muted',
      'kind',
      'text',
      'pos_x',
      'pos_y',
    ]);
    expect(args.clips[0]).toMatchObject({ kind: 'text', duration_s: 0, out_s: 3, text: '{"content":"Hi"}', pos_x: 0.4 });
    expect(args.clips[1]).toMatchObject({ take_id: 't1', duration_s: 6.5, out_s: null });
    expect(args.tracks).toEqual(STORED.tracks);
  });

  it('sends an emptied timeline as empty lists', () => {
    expect(toSaveArgs({ clips: [], tracks: [] })).toEqual({ clips: [], tracks: [] });
  });
});
