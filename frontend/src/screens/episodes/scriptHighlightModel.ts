/**
 * Marks the shapes of a script: scene headings, the speakers of dialogue lines and the names of
 * the project's characters. A line becomes a list of pieces of its own raw text that always add
 * up to the line; the editor draws each piece as a text node, so no markup is ever parsed and a
 * name such as "amp" or "lt" cannot end up inside an entity.
 */
export type PieceKind = 'plain' | 'heading' | 'speaker' | 'name';

export interface Piece {
  kind: PieceKind;
  text: string;
}

export const PIECE_CLASS: Record<PieceKind, string> = {
  plain: '',
  heading: 'font-semibold text-info',
  speaker: 'font-medium text-accent',
  name: 'text-accent',
};

/** Names to mark, compiled once per list of names; null when there is none. */
export type NameMatcher = RegExp | null;

function escapeRegExp(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
}

const HEADINGS = [/^\s*[「【]?\s*场\s*[0-9一二三四五六七八九十]/, /内景|外景|[日夜] ?\u2014/, /^\s*(?:INT|EXT)[.\s]/i];

// Leading white space, a speaker of 1 to 10 UTF-16 units without a colon, the colon, the rest.
const DIALOGUE = /^(\s*)([^:：]{1,10})([:：])([\s\S]*)$/;

export function isSceneHeading(line: string): boolean {
  return HEADINGS.some((pattern) => pattern.test(line));
}

/** Alternatives in the order given, so where two names start at one place the earlier wins. */
export function nameMatcher(names: readonly string[]): NameMatcher {
  const alternatives = names
    .map((name) => name.trim())
    .filter((name) => name !== '')
    .map(escapeRegExp);
  return alternatives.length > 0 ? new RegExp(alternatives.join('|'), 'g') : null;
}

function pushPiece(pieces: Piece[], kind: PieceKind, text: string) {
  if (text !== '') pieces.push({ kind, text });
}

function pushWithNames(pieces: Piece[], text: string, names: NameMatcher) {
  let at = 0;
  if (names) {
    for (const match of text.matchAll(names)) {
      pushPiece(pieces, 'plain', text.slice(at, match.index));
      pushPiece(pieces, 'name', match[0]);
      at = match.index + match[0].length;
    }
  }
  pushPiece(pieces, 'plain', text.slice(at));
}

export function highlightLine(line: string, names: NameMatcher): Piece[] {
  const pieces: Piece[] = [];
  if (isSceneHeading(line)) {
    pushPiece(pieces, 'heading', line);
    return pieces;
  }
  const dialogue = DIALOGUE.exec(line);
  if (dialogue) {
    const [, indent, speaker, colon, rest] = dialogue;
    pushPiece(pieces, 'plain', indent);
    pushPiece(pieces, 'speaker', speaker);
    pushPiece(pieces, 'plain', colon);
    pushWithNames(pieces, rest, names);
    return pieces;
  }
  pushWithNames(pieces, line, names);
  return pieces;
}
