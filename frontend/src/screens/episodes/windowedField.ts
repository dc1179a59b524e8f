import { planWindow, sliceWindow, windowAround, type FieldWindow, type LineRange } from './fieldWindowModel';
import { countLines, lineAt, lineStart, lineWindow, type LineWindow } from './scriptLinesModel';

export const LINE_PX = 20; // 12.5 px text × 1.6
export const PAD_PX = 12;
// Room left in the field past its text, so that typing (or a new line) never makes the field
// scroll inside itself: the caret is then always revealed by scrolling the editor.
const SLACK_LINES = 1;
const SLACK_PX = 320;

/** A selection in the whole text; `backward` when its moving end is its start. */
export interface FieldSelection {
  start: number;
  end: number;
  backward: boolean;
}

const MODIFIERS = new Set(['Shift', 'Control', 'Alt', 'Meta', 'AltGraph', 'CapsLock', 'Fn', 'OS']);
// With Ctrl/⌘ held these still edit or move the caret; the others (copy, save, ...) do not.
const MODIFIED_MOVES = new Set(['v', 'x', 'backspace', 'delete', 'arrowleft', 'arrowright', 'arrowup', 'arrowdown']);

/**
 * Drives a text field that holds only a window of a long text (see fieldWindowModel). The field
 * never scrolls itself: it is as tall and wide as its text and sits at its window's place in a
 * scrolling box as tall as the whole text. This keeps the whole text and the selection in
 * whole-text offsets, moves the window as the view and the caret move, and maps the field's
 * edits back onto the whole text.
 *
 * A keystroke touches only the window: the whole text is rebuilt by joining the unchanged text
 * before and after the window to the field's text, and is not read again.
 *
 * When the view is scrolled far from the caret the window follows the view and the caret is
 * "detached": the next key that edits or moves brings the window and the view back to it, as a
 * plain field would scroll back to its caret.
 */
export class WindowedField {
  private el: HTMLTextAreaElement | null = null;
  private scroller: HTMLElement | null = null;
  private win: FieldWindow;
  /** The text before, in and after the window. */
  private before = '';
  private held = '';
  private after = '';
  private sel: FieldSelection = { start: 0, end: 0, backward: false };
  private detached = false;
  private composing = false;
  private settling = 0;

  constructor(public text: string) {
    const total = countLines(text);
    this.win = this.slice(windowAround(0, 0, total), total);
  }

  attach(el: HTMLTextAreaElement | null, scroller: HTMLElement | null) {
    this.el = el;
    this.scroller = scroller;
    this.show(this.win, this.win.total);
  }

  get selection(): FieldSelection {
    this.readSelection();
    return { ...this.sel };
  }

  /** Lines from `first` on, at most `count`, and the number of lines of the whole text. */
  view(first: number, count: number): LineWindow {
    const { start, end, total } = this.win;
    if (first < start || (first + count > end && end < total)) return { total, lines: lineWindow(this.text, first, count).lines };
    return { total, lines: lineWindow(this.held, first - start, count).lines };
  }

  /** The field's text changed by the user: returns the new whole text. */
  input(): string {
    const el = this.el!;
    const win = this.win;
    this.held = el.value;
    this.text = this.before + this.held + this.after;
    const end = win.start + countLines(this.held);
    this.win = { ...win, end, to: win.from + this.held.length, total: win.total + end - win.end };
    this.detached = false;
    this.readSelection();
    this.settleLater();
    return this.text;
  }

  /** Puts a whole text in place with a selection; `reveal` scrolls the selection into view. */
  replace(text: string, selection: FieldSelection, reveal: boolean) {
    const clamp = (offset: number) => Math.min(Math.max(0, offset), text.length);
    this.text = text;
    this.sel = { start: clamp(selection.start), end: clamp(selection.end), backward: selection.backward };
    const total = countLines(text);
    this.show(windowAround(lineAt(text, this.sel.start), lineAt(text, this.sel.end), total), total);
    if (reveal) this.reveal();
  }

  scrolled() {
    const scroller = this.scroller;
    if (!scroller || this.composing) return;
    this.readSelection();
    const top = Math.floor(scroller.scrollTop / LINE_PX);
    const rows = Math.max(1, Math.ceil(scroller.clientHeight / LINE_PX));
    const keep = !this.detached && this.sel.start !== this.sel.end;
    const plan = planWindow(this.win, top, top + rows - 1, keep);
    if (plan) this.show(plan, this.win.total);
  }

  selectionChanged() {
    if (!this.el || this.detached || this.composing || document.activeElement !== this.el) return;
    this.readSelection();
    this.follow();
  }

  /** The field scrolled inside itself (a paste taller than its slack): undo that. */
  fieldScrolled() {
    const el = this.el;
    if (!el || (el.scrollTop === 0 && el.scrollLeft === 0)) return;
    this.fit(false);
    el.scrollTop = 0;
    el.scrollLeft = 0;
    this.reveal();
  }

  pointerDown() {
    // The press puts a fresh caret where it lands, inside the window.
    this.detached = false;
  }

  compositionStart() {
    if (this.detached) this.replace(this.text, this.sel, true);
    this.composing = true;
  }

  compositionEnd() {
    this.composing = false;
    this.readSelection();
    this.follow();
  }

  /** Runs before a key acts on the field; cancels and performs the keys that need the whole text. */
  keyDown(event: KeyboardEvent) {
    if (event.isComposing || MODIFIERS.has(event.key)) return;
    const mod = event.ctrlKey || event.metaKey;
    const key = event.key.toLowerCase();
    if (mod && key === 'a') {
      event.preventDefault();
      this.replace(this.text, { start: 0, end: this.text.length, backward: false }, false);
      return;
    }
    const toStart = (mod && key === 'home') || (event.metaKey && key === 'arrowup');
    const toEnd = (mod && key === 'end') || (event.metaKey && key === 'arrowdown');
    if (toStart || toEnd) {
      event.preventDefault();
      this.jump(toEnd ? this.text.length : 0, event.shiftKey);
      return;
    }
    // A field as tall as its text has no page of its own to move by: the editor's view is the page.
    if (!mod && (key === 'pageup' || key === 'pagedown')) {
      event.preventDefault();
      this.page(key === 'pagedown' ? 1 : -1, event.shiftKey);
      return;
    }
    if (mod && !MODIFIED_MOVES.has(key)) return;
    if (this.detached) this.replace(this.text, this.sel, true);
    else {
      this.readSelection();
      this.follow();
    }
  }

  private jump(offset: number, extend: boolean) {
    this.readSelection();
    const anchor = this.sel.backward ? this.sel.end : this.sel.start;
    const selection = extend
      ? { start: Math.min(anchor, offset), end: Math.max(anchor, offset), backward: offset < anchor }
      : { start: offset, end: offset, backward: false };
    this.replace(this.text, selection, true);
  }

  /** Moves the caret a view's height up or down, keeping its column, and scrolls as far. */
  private page(direction: 1 | -1, extend: boolean) {
    const scroller = this.scroller;
    if (!scroller) return;
    this.readSelection();
    const rows = Math.max(1, Math.floor(scroller.clientHeight / LINE_PX) - 1);
    const focus = this.sel.backward ? this.sel.start : this.sel.end;
    const line = lineAt(this.text, focus);
    const target = Math.min(this.win.total - 1, Math.max(0, line + direction * rows));
    let offset = direction > 0 ? this.text.length : 0;
    if (target !== line) {
      const start = lineStart(this.text, target);
      const end = target + 1 < this.win.total ? lineStart(this.text, target + 1) - 1 : this.text.length;
      offset = Math.min(start + focus - lineStart(this.text, line), end);
    }
    scroller.scrollTop += direction * rows * LINE_PX;
    this.jump(offset, extend);
  }

  /** The line of the selection's moving end. */
  private caretLine(): number {
    const focus = this.sel.backward ? this.sel.start : this.sel.end;
    const { start, from, to } = this.win;
    return focus >= from && focus <= to ? start + lineAt(this.held, focus - from) : lineAt(this.text, focus);
  }

  /** Moves the window when the selection's moving end comes near one of its edges. */
  private follow() {
    const line = this.caretLine();
    const plan = planWindow(this.win, line, line, this.sel.start !== this.sel.end);
    if (plan) this.show(plan, this.win.total);
  }

  private readSelection() {
    const el = this.el;
    if (!el || this.detached) return;
    const { from } = this.win;
    this.sel = { start: from + el.selectionStart, end: from + el.selectionEnd, backward: el.selectionDirection === 'backward' };
  }

  private slice(range: LineRange, total: number): FieldWindow {
    const win = sliceWindow(this.text, total, range);
    this.before = this.text.slice(0, win.from);
    this.held = this.text.slice(win.from, win.to);
    this.after = this.text.slice(win.to);
    return win;
  }

  private show(range: LineRange, total: number) {
    this.win = this.slice(range, total);
    const { el, scroller } = this;
    if (!el || !scroller) return;
    const { scrollTop, scrollLeft } = scroller;
    el.value = this.held;
    el.style.top = `${this.win.start * LINE_PX}px`;
    this.fit(true);
    const { from, to } = this.win;
    const { start, end, backward } = this.sel;
    this.detached = start < from || end > to;
    if (this.detached) {
      const at = Math.min(Math.max(end, from), to) - from;
      el.setSelectionRange(at, at);
    } else {
      el.setSelectionRange(start - from, end - from, backward ? 'backward' : 'forward');
    }
    scroller.scrollTop = scrollTop;
    scroller.scrollLeft = scrollLeft;
  }

  /**
   * After an edit the field may need to grow and the caret to be shown. Both read the layout,
   * so they wait for the next frame: the layout is then worked out once, with the layer's
   * changes, instead of once more in the middle of the keystroke.
   */
  private settleLater() {
    if (this.settling) return;
    this.settling = requestAnimationFrame(() => {
      this.settling = 0;
      if (!this.el) return;
      this.fit(false);
      this.reveal();
    });
  }

  /** Sizes the field to its text and slack; it only grows unless `shrink`. */
  private fit(shrink: boolean) {
    const el = this.el!;
    // The last window reaches down to the bottom of the editor, so a click below a short script
    // still lands in the field (the editor's content is as tall as the script and its slack).
    const last = this.win.end === this.win.total;
    el.style.bottom = last ? '0' : '';
    el.style.height = last ? '' : `${(this.win.end - this.win.start + SLACK_LINES) * LINE_PX + 2 * PAD_PX}px`;
    if (!shrink && el.scrollWidth <= el.clientWidth) return;
    if (shrink) el.style.width = '0px';
    const column = el.parentElement!;
    const room = this.scroller!.clientWidth - column.offsetLeft;
    const width = `${Math.max(room, el.scrollWidth + SLACK_PX)}px`;
    el.style.width = width;
    // The column carries the width too, so the gutter beside it stays put however far one scrolls.
    column.style.minWidth = width;
  }

  /** Scrolls the editor just enough to show the line of the selection's moving end. */
  private reveal() {
    const scroller = this.scroller;
    if (!scroller) return;
    const top = this.caretLine() * LINE_PX;
    const bottom = top + LINE_PX + 2 * PAD_PX;
    if (top < scroller.scrollTop) scroller.scrollTop = top;
    else if (bottom > scroller.scrollTop + scroller.clientHeight) scroller.scrollTop = bottom - scroller.clientHeight;
  }
}
