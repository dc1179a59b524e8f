/**
 * Undo and redo for the script editor. A burst of typing is undone in steps: a snapshot of the
 * text before an edit is kept only when more than SNAPSHOT_INTERVAL_MS have passed since the
 * last one (or when forced, as an insertion is).
 */
export const SNAPSHOT_INTERVAL_MS = 350;
export const HISTORY_LENGTH = 300;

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

function diff(from: string, to: string): Patch {
  const limit = Math.min(from.length, to.length);
  let head = 0;
  while (head < limit && from.charCodeAt(head) === to.charCodeAt(head)) head += 1;
  let tail = 0;
  while (tail < limit - head && from.charCodeAt(from.length - 1 - tail) === to.charCodeAt(to.length - 1 - tail)) tail += 1;
  return { head, tail, middle: to.slice(head, to.length - tail) };
}

function apply(patch: Patch, text: string): string {
  return text.slice(0, patch.head) + patch.middle + text.slice(text.length - patch.tail);
}

/**
 * A stack of texts that holds only its top in full and every other entry as the patch from the
 * entry above it: three hundred snapshots of a long script then cost little more than one.
 */
class SnapshotStack {
  private top: string | null = null;
  private below: Patch[] = [];

  get size(): number {
    return this.top === null ? 0 : this.below.length + 1;
  }

  push(text: string, limit = Infinity) {
    if (this.top !== null) this.below.push(diff(text, this.top));
    this.top = text;
    if (this.size > limit) this.below.shift();
  }

  pop(): string | null {
    const text = this.top;
    if (text === null) return null;
    const patch = this.below.pop();
    this.top = patch ? apply(patch, text) : null;
    return text;
  }

  clear() {
    this.top = null;
    this.below = [];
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
