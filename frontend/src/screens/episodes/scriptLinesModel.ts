/**
 * Lines of a script as a text field shows them: "\r\n", "\r" and "\n" each end a line.
 *
 * Scripts run to tens of thousands of lines and are scanned on every keystroke, so the scan
 * walks the text with indexOf and copies out only the lines asked for; splitting the whole
 * text would allocate every line each time.
 */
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
  let nextLf = text.indexOf('\n');
  let nextCr = text.indexOf('\r');
  for (;;) {
    const at = nextCr < 0 ? nextLf : nextLf < 0 ? nextCr : Math.min(nextLf, nextCr);
    if (at < 0) break;
    if (index >= first && index < last) lines.push(text.slice(start, at));
    start = at + (text.charCodeAt(at) === 13 && text.charCodeAt(at + 1) === 10 ? 2 : 1);
    index += 1;
    if (nextLf >= 0 && nextLf < start) nextLf = text.indexOf('\n', start);
    if (nextCr >= 0 && nextCr < start) nextCr = text.indexOf('\r', start);
  }
  if (index >= first && index < last) lines.push(text.slice(start));
  return { total: index + 1, lines };
}

