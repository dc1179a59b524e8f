import { describe, expect, it } from 'vitest';
import { highlightLine, isSceneHeading, nameMatcher, type Piece } from './scriptHighlightModel';
import { lineWindow, normalizeLineBreaks } from './scriptLinesModel';

const show = (pieces: Piece[]) => pieces.map((p) => (p.kind === 'plain' ? p.text : `[${p.kind}:${p.text}]`)).join('');

describe('scene headings', () => {
  it.each([
    ['场3 内景·客厅·夜', true],
    ['【场十二】', true],
    ['  「 场 1 外', true],
    ['\u3000场五', true],
    ['INT. HOUSE', true],
    ['ext street', true],
    ['Int\tkitchen', true],
    ['他走到外景地门口', true],
    ['内景', true],
    ['日 — 街道', true],
    ['夜—', true],
    ['日  — two spaces', false],
    ['INTERIOR', false],
    ['EXT', false],
    ['场地很大', false],
    ['现场3', false],
    ['林夏：场3', false],
  ])('%j → %s', (line, heading) => {
    expect(isSceneHeading(line)).toBe(heading);
  });
});

describe('marking a line', () => {
  const cases: [string, string, string[], string][] = [
    ['a heading holding a colon stays a heading', '场1 内景：夜', ['林夏'], '[heading:场1 内景：夜]'],
    ['a speaker before a full-width colon', '林夏：你来了', [], '[speaker:林夏]：你来了'],
    ['white space before the speaker stays outside', '  旁白:text', [], '  [speaker:旁白]:text'],
    ['a speaker of ten units', '0123456789:x', [], '[speaker:0123456789]:x'],
    ['a first colon after eleven units is no dialogue', '01234567890:x', [], '01234567890:x'],
    ['names are marked in the spoken rest, not in the speaker', '林夏：林夏雪呢？', ['林夏'], '[speaker:林夏]：[name:林夏]雪呢？'],
    ['the earlier of two names starting together wins', '林夏雪来了', ['林夏', '林夏雪'], '[name:林夏]雪来了'],
    ['a longer name listed first wins', '林夏雪来了', ['林夏雪', '林夏'], '[name:林夏雪]来了'],
    ['names are trimmed and blank names ignored', '见到阿明', ['  阿明 ', '   ', ''], '见到[name:阿明]'],
    [
      'names made of pattern characters match literally',
      'C++ and a.b (x) [y]',
      ['C++', 'a.b', '(x)', '[y]'],
      '[name:C++] and [name:a.b] [name:(x)] [name:[y]]',
    ],
    ['a dot in a name is no wildcard', 'axb', ['a.b'], 'axb'],
    [
      'names that spell entities match raw text only',
      'Tom & Amp said <lt> > gt',
      ['amp', 'lt', 'gt', '&'],
      'Tom [name:&] Amp said <[name:lt]> > [name:gt]',
    ],
    ['angle brackets are plain text', '<b>bold</b>', ['b'], '<[name:b]>[name:b]old</[name:b]>'],
    ['an empty line has no pieces', '', ['林夏'], ''],
  ];
  it.each(cases)('%s', (_name, line, names, marked) => {
    expect(show(highlightLine(line, nameMatcher(names)))).toBe(marked);
  });
});

// Deterministic random texts over an alphabet of everything that could upset the layer.
function randomTexts(count: number, seed = 7): string[] {
  const alphabet = [
    'a',
    ' ',
    '\t',
    '\u3000',
    '&',
    '<',
    '>',
    '"',
    "'",
    ';',
    '#',
    '\n',
    '\r',
    '\r\n',
    '：',
    ':',
    '场',
    '3',
    '内景',
    '林夏',
    '雪',
    'amp',
    'lt',
    'gt',
    'INT',
    '.',
    '—',
    '日',
    '夜',
    '【',
    '$',
    '(',
    '\\',
    '\u0000',
    '😀',
  ];
  let state = seed;
  const next = () => {
    state = (state * 1103515245 + 12345) % 2147483648;
    return state;
  };
  return Array.from({ length: count }, () => Array.from({ length: next() % 60 }, () => alphabet[next() % alphabet.length]).join(''));
}

describe('the marked layer holds exactly the text of the field', () => {
  it('for random texts of tricky characters', () => {
    const matcher = nameMatcher(['林夏', 'amp', 'lt', '&', '$(', '.']);
    for (const text of randomTexts(500)) {
      // The editor takes the text as a field holds it, every line break a "\n".
      const field = document.createElement('textarea');
      field.value = text;
      const { total, lines } = lineWindow(normalizeLineBreaks(text));
      expect(lines).toHaveLength(total);
      expect(lines.join('\n')).toBe(field.value);
      for (const line of lines)
        expect(
          highlightLine(line, matcher)
            .map((p) => p.text)
            .join(''),
        ).toBe(line);
    }
  });
});
