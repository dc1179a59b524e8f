import { lineStart } from './scriptLinesModel';

/**
 * Which lines of a long script the text field holds.
 *
 * A browser lays out a text field's whole text again on every keystroke, which takes hundreds
 * of milliseconds at twenty thousand lines. The editor therefore puts only a window of lines
 * into the field and stands in for the lines before and after it with the field's own top and
 * bottom padding, so the field scrolls over the whole script. The window follows the view and
 * the caret, keeping both well away from its edges, and grows to hold any selection.
 */
export const WINDOW_LINES = 200;
/** How close (in lines) the view or the caret may come to an edge before the window moves. */
export const EDGE_LINES = 50;

export interface LineRange {
  /** First line held. */
  start: number;
  /** One past the last line held. */
  end: number;
}

export interface FieldWindow extends LineRange {
  /** Lines of the whole text. */
  total: number;
  /** Where the held lines begin and end in the whole text (the last line break excluded). */
  from: number;
  to: number;
}

export function sliceWindow(text: string, total: number, { start, end }: LineRange): FieldWindow {
  const from = lineStart(text, start);
  const to = end >= total ? text.length : lineStart(text, end) - 1;
  return { start, end, total, from, to };
}

/** A window of at least WINDOW_LINES centred on lines first..last, with room either side. */
export function windowAround(first: number, last: number, total: number): LineRange {
  const size = Math.max(WINDOW_LINES, last - first + 1 + 2 * EDGE_LINES);
  const start = Math.min(Math.max(0, Math.floor((first + last + 1 - size) / 2)), Math.max(0, total - size));
  return { start, end: Math.min(total, start + size) };
}

function nearEdge(win: FieldWindow, line: number): boolean {
  return (win.start > 0 && line < win.start + EDGE_LINES) || (win.end < win.total && line >= win.end - EDGE_LINES);
}

/**
 * The window to move to so that lines first..last sit well inside it, or null to stay. With
 * `keep` (a selection spans the field) the window only grows, so the selection stays whole;
 * otherwise a window grown past twice the usual size shrinks back.
 */
export function planWindow(win: FieldWindow, first: number, last: number, keep: boolean): LineRange | null {
  const inside = !nearEdge(win, first) && !nearEdge(win, last);
  const oversized = win.end - win.start > 2 * WINDOW_LINES;
  if (inside && (keep || !oversized)) return null;
  const around = windowAround(first, last, win.total);
  return keep ? { start: Math.min(win.start, around.start), end: Math.max(win.end, around.end) } : around;
}
