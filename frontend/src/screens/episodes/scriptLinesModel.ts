/**
 * Lines of a script whose line breaks are all "\n" (the editor writes "\r\n" and "\r" as "\n"
 * on the way in, as a text field does).
 *
 * Scripts run to tens of thousands of lines and are scanned on every keystroke, so these walk
 * the text with indexOf and copy out only what is asked for; splitting the whole text would
 * allocate every line each time.
 */
export function normalizeLineBreaks(text: string): string {
  return text.includes('\r') ? text.replace(/\r\n?/g, '\n') : text;
}

export interface LineWindow {
  /** Number of lines in the whole text (one more than the number of line breaks). */
  total: number;
  /** The lines from `first` on, at most `count` of them, without their line breaks. */
  lines: string[];
}

export function lineWindow(text: string, first = 0, count = Infinity): LineWindow {
  const lines: string[] = [];
  const last = first + count;
  let index = 0;
  let start = 0;
  for (let at = text.indexOf('\n'); at >= 0; at = text.indexOf('\n', start)) {
    if (index >= first && index < last) lines.push(text.slice(start, at));
    start = at + 1;
    index += 1;
  }
  if (index >= first && index < last) lines.push(text.slice(start));
  return { total: index + 1, lines };
}

/** Offset of the first character of a line (the text's length past the last line). */
export function lineStart(text: string, line: number): number {
  let offset = 0;
  for (let i = 0; i < line; i++) {
    const at = text.indexOf('\n', offset);
    if (at < 0) return text.length;
    offset = at + 1;
  }
  return offset;
}

/** The line that holds an offset. */
export function lineAt(text: string, offset: number): number {
  let line = 0;
  for (let at = text.indexOf('\n'); at >= 0 && at < offset; at = text.indexOf('\n', at + 1)) line += 1;
  return line;
}

/** Number of lines of a text. */
export function countLines(text: string): number {
  let lines = 1;
  for (let at = text.indexOf('\n'); at >= 0; at = text.indexOf('\n', at + 1)) lines += 1;
  return lines;
}
