/**
 * Undo and redo for the script editor. A burst of typing is undone in steps: a snapshot of the
 * text before an edit is kept only when more than SNAPSHOT_INTERVAL_MS have passed since the
 * last one (or when forced, as an insertion is).
 */
export const SNAPSHOT_INTERVAL_MS = 350;
export const HISTORY_LENGTH = 300;
/** Snapshots kept whole before they are compacted even while typing goes on. */
const WHOLE_LIMIT = 32;

/** A text restored by the history, with the caret at the end of what changed. */
export interface Restored {
  text: string;
  caret: number;
}

/** How to turn one text into another: keep `head` units at the start and `tail` at the end. */
interface Patch {
  head: number;
  tail: number;
  middle: string;
}

/**
 * Length of the run that two texts share at their start (or, `fromEnd`, at their end). Texts of
 * a long script are compared a growing block at a time, natively, then unit by unit.
 */
function sharedRun(a: string, b: string, fromEnd: boolean): number {
  const limit = Math.min(a.length, b.length);
  const block = (text: string, from: number, to: number) =>
    fromEnd ? text.slice(text.length - to, text.length - from) : text.slice(from, to);
  let run = 0;
  let step = 256;
  while (run < limit && step >= 16) {
    const next = Math.min(limit, run + step);
    if (block(a, run, next) === block(b, run, next)) {
      run = next;
      step *= 2;
    } else {
      step >>= 1;
    }
  }
  const at = (text: string, i: number) => text.charCodeAt(fromEnd ? text.length - 1 - i : i);
  while (run < limit && at(a, run) === at(b, run)) run += 1;
  return run;
}

function diff(from: string, to: string): Patch {
  const head = sharedRun(from, to, false);
  const tail = Math.min(sharedRun(from, to, true), Math.min(from.length, to.length) - head);
  return { head, tail, middle: to.slice(head, to.length - tail) };
}

function apply(patch: Patch, text: string): string {
  return text.slice(0, patch.head) + patch.middle + text.slice(text.length - patch.tail);
}

/**
 * A stack of texts that holds only its top in full and the other entries as the patch from the
 * entry above them: three hundred snapshots of a long script then cost little more than one.
 * Working out a patch reads both texts through, which is slow for a long script while typing,
 * so new entries stay whole until `compact` (called when typing pauses, or once too many wait).
 */
class SnapshotStack {
  private top: string | null = null;
  private below: (Patch | string)[] = [];
  private whole = 0;

  get size(): number {
    return this.top === null ? 0 : this.below.length + 1;
  }

  push(text: string, limit = Infinity) {
    if (this.top !== null) {
      this.below.push(this.top);
      this.whole += 1;
    }
    this.top = text;
    if (this.size > limit && typeof this.below.shift() === 'string') this.whole -= 1;
    if (this.whole > WHOLE_LIMIT) this.compact();
  }

  pop(): string | null {
    const text = this.top;
    if (text === null) return null;
    const entry = this.below.pop();
    if (typeof entry === 'string') this.whole -= 1;
    this.top = entry === undefined ? null : typeof entry === 'string' ? entry : apply(entry, text);
    return text;
  }

  /** Turns the entries still held whole (always the newest ones) into patches. */
  compact() {
    let above = this.top;
    for (let i = this.below.length - 1; i >= 0 && above !== null; i--) {
      const entry = this.below[i];
      if (typeof entry !== 'string') break;
      this.below[i] = diff(above, entry);
      above = entry;
    }
    this.whole = 0;
  }

  clear() {
    this.top = null;
    this.below = [];
    this.whole = 0;
  }
}

export class ScriptHistory {
  private readonly undoStack = new SnapshotStack();
  private readonly redoStack = new SnapshotStack();
  /** When the last snapshot was taken; null at start and after an undo or a redo. */
  private snapshotAt: number | null = null;
  /** The text that the editor last emitted or received. */
  last: string;

  constructor(text: string) {
    this.last = text;
  }

  /** An edit that makes `text` the current text, at `now` milliseconds of a monotonic clock. */
  record(text: string, now: number, forced = false) {
    if (forced || this.snapshotAt === null || now - this.snapshotAt > SNAPSHOT_INTERVAL_MS) {
      this.undoStack.push(this.last, HISTORY_LENGTH);
      this.redoStack.clear();
      this.snapshotAt = now;
    }
    this.last = text;
  }

  undo(): Restored | null {
    return this.step(this.undoStack, this.redoStack);
  }

  redo(): Restored | null {
    return this.step(this.redoStack, this.undoStack);
  }

  /** Stores the snapshots taken since the last call compactly; best called when typing pauses. */
  compact() {
    this.undoStack.compact();
    this.redoStack.compact();
  }

  /** The owner put another text in place (another episode, a draft): the history starts over. */
  reset(text: string) {
    this.undoStack.clear();
    this.redoStack.clear();
    this.snapshotAt = null;
    this.last = text;
  }

  private step(from: SnapshotStack, to: SnapshotStack): Restored | null {
    const text = from.pop();
    if (text === null) return null;
    to.push(this.last);
    const change = diff(this.last, text);
    this.last = text;
    this.snapshotAt = null;
    return { text, caret: change.head + change.middle.length };
  }
}
