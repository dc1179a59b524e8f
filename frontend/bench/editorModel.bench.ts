import { bench, describe } from 'vitest';
import { closeGap, rippleDelete } from '../src/screens/editor/clipOpsModel';
import { dragScene, draggedClip, startDrag, type DragView } from '../src/screens/editor/dragModel';
import { clipAtTime, overlaysAt } from '../src/screens/editor/previewModel';
import { isDirty, takeSnapshot } from '../src/screens/editor/snapshotModel';
import { toSaveArgs } from '../src/screens/editor/storedTimelineModel';
import { clip, overlay, track } from '../src/screens/editor/testClips';
import { lockedTracks, tracksInDisplayOrder } from '../src/screens/editor/timelineModel';
import { transitionForAll } from '../src/screens/editor/transitionModel';

// The editor's budget case: 1,000 clips on 8 tracks. A drag gathers the timeline once at the
// press and recomputes the dragged clip on every pointer move, which must stay far below a 16 ms frame.
//   npx vitest bench --run bench/editorModel.bench.ts

const tracks = Array.from({ length: 8 }, (_, i) => track(i, i < 4 ? 'video' : i === 4 ? 'audio' : i === 5 ? 'subtitle' : 'text'));
const clips = Array.from({ length: 1000 }, (_, i) => {
  const t = i % 8;
  const start = Math.floor(i / 8) * 4;
  if (t === 5) return overlay(`c${i}`, 'subtitle', t, start, 3);
  if (t >= 6) return overlay(`c${i}`, 'text', t, start, 3);
  return clip(`c${i}`, t, start, 3.5, { kind: t === 4 ? 'audio' : 'av', src_duration: 8 });
});
const lists = { clips, tracks };
const view: DragView = { zoom: 40, playhead: 100, contentTop: 0, rows: tracksInDisplayOrder(tracks), locked: lockedTracks(tracks) };
const middle = clips[500];
const snapshot = takeSnapshot(lists);
const oneMoved = { clips: clips.map((c, i) => (i === 999 ? { ...c, start_s: c.start_s + 1 } : c)), tracks };
const allReloaded = { clips: clips.map((c) => ({ ...c })), tracks };
let x = 0;

describe('1,000 clips on 8 tracks', () => {
  const scene = dragScene(clips, middle.id)!;
  bench('the press of a drag (the timeline gathered)', () => void dragScene(clips, middle.id));
  bench('one pointer move of a clip drag (row change, snap, place)', () => {
    const record = startDrag(middle, 'move', 0, view.locked)!;
    x = (x + 37) % 4000;
    draggedClip(scene, record, x, 24 + ((x / 40) % 8) * 40, view);
  });
  bench('one pointer move of a right trim', () => {
    draggedClip(scene, startDrag(middle, 'right', 0, view.locked)!, 13, 0, view);
  });
  bench('one pointer move of a left trim', () => {
    draggedClip(scene, startDrag(middle, 'left', 0, view.locked)!, -13, 0, view);
  });
  bench('ripple delete', () => void rippleDelete(clips, view.locked, middle.id));
  bench('close gap', () => void closeGap(clips, view.locked, middle.id));
  bench('transition for all', () => void transitionForAll(clips, 'fade'));
  bench('dirty check, last clip moved', () => void isDirty(snapshot, oneMoved));
  bench('dirty check, every record equal but new', () => void isDirty(snapshot, allReloaded));
  bench('save arguments', () => void toSaveArgs(lists));
  bench('preview at a time (picture and overlays)', () => {
    clipAtTime(clips, view.locked, 250);
    overlaysAt(clips, 250);
  });
});
