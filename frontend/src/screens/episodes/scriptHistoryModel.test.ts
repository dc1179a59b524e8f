import { describe, expect, it } from 'vitest';
import { HISTORY_LENGTH, ScriptHistory } from './scriptHistoryModel';

/** Types `text` one character per `every` ms from `start`, as a field would report it. */
function type(history: ScriptHistory, text: string, start: number, every: number) {
  let typed = history.last;
  [...text].forEach((char, i) => {
    typed += char;
    history.record(typed, start + i * every);
  });
}

function undoAll(history: ScriptHistory): string[] {
  const seen: string[] = [];
  for (let step = history.undo(); step; step = history.undo()) seen.push(step.text);
  return seen;
}

describe('script history', () => {
  it('undoes a second of steady typing in steps of at least 350 ms', () => {
    const history = new ScriptHistory('');
    // One character every 100 ms from t = 1000: snapshots at 1000, 1400 and 1800.
    type(history, 'abcdefghij', 1000, 100);
    expect(history.undo()?.text).toBe('abcdefgh');
    expect(history.undo()?.text).toBe('abcd');
    expect(history.undo()?.text).toBe('');
    expect(history.undo()).toBeNull();
    expect(history.last).toBe('');
  });

  it('redoes what was undone and forgets it on the next edit', () => {
    const history = new ScriptHistory('x');
    history.record('xy', 1000);
    history.record('xyz', 2000);
    expect(history.undo()).toEqual({ text: 'xy', caret: 2 });
    expect(history.undo()).toEqual({ text: 'x', caret: 1 });
    expect(history.redo()).toEqual({ text: 'xy', caret: 2 });
    // Right after an undo or redo the next keystroke always takes a snapshot.
    history.record('xyQ', 2001);
    expect(history.redo()).toBeNull();
    expect(history.undo()?.text).toBe('xy');
    expect(history.undo()?.text).toBe('x');
  });

  it('takes a forced snapshot whatever the time', () => {
    const history = new ScriptHistory('');
    history.record('a', 1000);
    history.record('a NAME', 1001, true);
    expect(history.undo()?.text).toBe('a');
  });

  it('puts the caret at the end of what an undo or redo changed', () => {
    const history = new ScriptHistory('head tail');
    history.record('head middle tail', 1000, true);
    expect(history.undo()).toEqual({ text: 'head tail', caret: 5 });
    expect(history.redo()).toEqual({ text: 'head middle tail', caret: 12 });
  });

  it('keeps the newest 300 snapshots', () => {
    const history = new ScriptHistory('0');
    for (let i = 1; i <= HISTORY_LENGTH + 20; i++) history.record(String(i), i * 1000);
    const undone = undoAll(history);
    expect(undone).toHaveLength(HISTORY_LENGTH);
    expect(undone[0]).toBe(String(HISTORY_LENGTH + 19));
    expect(undone.at(-1)).toBe('20');
  });

  it('starts over when the text is replaced from outside', () => {
    const history = new ScriptHistory('a');
    history.record('ab', 1000);
    history.undo();
    history.reset('another episode');
    expect(history.undo()).toBeNull();
    expect(history.redo()).toBeNull();
    expect(history.last).toBe('another episode');
    history.record('another episode!', 1001);
    expect(history.undo()?.text).toBe('another episode');
  });

  it.each([
    ['compacted whenever typing pauses', 7],
    ['never compacted by the editor', 0],
  ])('walks back and forth through long texts edited in many places, %s', (_name, every) => {
    const lines = Array.from({ length: 2000 }, (_, i) => `line ${i} 林夏：台词`);
    const versions = [lines.join('\n')];
    const history = new ScriptHistory(versions[0]);
    for (let i = 1; i <= 50; i++) {
      const edited = [...lines];
      edited[(i * 37) % lines.length] = `edit ${i}`;
      if (i % 3 === 0) edited.splice(i, 5);
      versions.push(edited.join('\n'));
      history.record(versions[i], i * 1000);
      if (every && i % every === 0) history.compact();
    }
    const undone: string[] = [];
    for (let step = history.undo(); step; step = history.undo()) {
      undone.push(step.text);
      if (every && undone.length % every === 3) history.compact();
    }
    expect(undone).toEqual(versions.slice(0, -1).reverse());
    const redone: string[] = [];
    for (let step = history.redo(); step; step = history.redo()) redone.push(step.text);
    expect(redone).toEqual(versions.slice(1));
  });
});
