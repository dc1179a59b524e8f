import { act, createRef, useState } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ScriptEditor, type ScriptEditorHandle, type ScriptEditorProps } from './ScriptEditor';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;
// jsdom lays nothing out, so nothing is ever resized: an observer that never calls back.
globalThis.ResizeObserver ??= class {
  observe() {}
  unobserve() {}
  disconnect() {}
};

// React sees what a user types only through the element's own value setter.
const setFieldValue = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value')!.set!;

let root: Root | null = null;
let clock = 0;

beforeEach(() => {
  clock = 10_000;
  vi.spyOn(performance, 'now').mockImplementation(() => clock);
});

afterEach(() => {
  act(() => root?.unmount());
  root = null;
  document.body.replaceChildren();
  vi.restoreAllMocks();
});

function mount(initial: string, props: Partial<ScriptEditorProps> = {}) {
  const container = document.createElement('div');
  document.body.append(container);
  root = createRoot(container);
  const handle = createRef<ScriptEditorHandle>();
  const changes: string[] = [];
  let replace: (text: string) => void = () => {};
  function Owner() {
    const [value, setValue] = useState(initial);
    replace = setValue;
    return (
      <ScriptEditor
        ref={handle}
        value={value}
        names={['林夏']}
        onChange={(text) => {
          changes.push(text);
          setValue(text);
        }}
        {...props}
      />
    );
  }
  act(() => root!.render(<Owner />));
  const field = container.querySelector('textarea')!;
  const layer = field.previousElementSibling as HTMLElement;
  const gutter = field.parentElement!.previousElementSibling!.firstElementChild!;
  const scroller = field.parentElement!.parentElement!.parentElement!;
  return {
    field,
    scroller,
    handle,
    changes,
    layer,
    layerLines: () => [...layer.children].map((line) => line.textContent),
    gutterNumbers: () => [...gutter.children].map((n) => Number(n.textContent)),
    type(text: string, at: number) {
      clock = at;
      act(() => {
        setFieldValue.call(field, text);
        field.dispatchEvent(new Event('input', { bubbles: true }));
      });
    },
    /** Sends a key and tells whether its default action was cancelled. */
    key(init: KeyboardEventInit) {
      const event = new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init });
      act(() => field.dispatchEvent(event));
      return event.defaultPrevented;
    },
    replace: (text: string) => act(() => replace(text)),
  };
}

describe('script editor', () => {
  it('draws the script as marked lines over numbered rows, with markup shown as text', () => {
    const script = '场1 内景·客厅·夜\n林夏：<b>你好</b>\n\n他看见林夏 &amp;';
    const editor = mount(script);
    expect(editor.field.value).toBe(script);
    expect(editor.layerLines()).toEqual(script.split('\n'));
    expect(editor.gutterNumbers()).toEqual([1, 2, 3, 4]);
    expect(editor.layer.querySelector('b')).toBeNull();
    const marks = [...editor.layer.querySelectorAll('span')].map((span) => [span.textContent, span.className]);
    expect(marks).toEqual([
      ['场1 内景·客厅·夜', 'font-semibold text-info'],
      ['林夏', 'font-medium text-accent'],
      ['林夏', 'text-accent'],
    ]);
  });

  it('shows the placeholder, one line number and a layer of one space for an empty script', () => {
    const editor = mount('', { placeholder: '写下本集剧本…' });
    expect(editor.field.placeholder).toBe('写下本集剧本…');
    expect(editor.gutterNumbers()).toEqual([1]);
    expect(editor.layerLines()).toEqual([' ']);
  });

  it('emits every edit and undoes and redoes with its own keys', () => {
    const editor = mount('');
    editor.type('a', 10_000);
    editor.type('ab', 10_100);
    editor.type('abc', 10_600);
    expect(editor.changes).toEqual(['a', 'ab', 'abc']);

    expect(editor.key({ key: 'z', ctrlKey: true })).toBe(true);
    expect(editor.field.value).toBe('ab');
    expect(editor.key({ key: 'z', metaKey: true })).toBe(true);
    expect(editor.field.value).toBe('');
    expect(editor.key({ key: 'Z', ctrlKey: true, shiftKey: true })).toBe(true);
    expect(editor.field.value).toBe('ab');
    expect(editor.key({ key: 'y', metaKey: true })).toBe(true);
    expect(editor.field.value).toBe('abc');
    expect(editor.changes.slice(3)).toEqual(['ab', '', 'ab', 'abc']);
    expect(editor.layerLines()).toEqual(['abc']);
    // Nothing left to redo: the key is still taken from the field, and nothing is emitted.
    expect(editor.key({ key: 'y', ctrlKey: true })).toBe(true);
    expect(editor.changes).toHaveLength(7);
  });

  it('keeps the field’s own undo away even with an empty history, and leaves other keys alone', () => {
    const onSave = vi.fn();
    const editor = mount('text', { onSave });
    expect(editor.key({ key: 'z', ctrlKey: true })).toBe(true);
    expect(editor.changes).toEqual([]);
    expect(editor.key({ key: 's', ctrlKey: true })).toBe(true);
    expect(editor.key({ key: 'S', metaKey: true })).toBe(true);
    expect(onSave).toHaveBeenCalledTimes(2);
    expect(editor.key({ key: 'z' })).toBe(false);
    expect(editor.key({ key: 'c', ctrlKey: true })).toBe(false);
    expect(editor.field.value).toBe('text');
  });

  it('runs the browser’s own Undo and Redo through its history', () => {
    const editor = mount('');
    editor.type('a', 10_000);
    editor.type('ab', 11_000);
    const native = (inputType: string) => {
      const event = new InputEvent('beforeinput', { bubbles: true, cancelable: true, inputType });
      act(() => editor.field.dispatchEvent(event));
      return event.defaultPrevented;
    };
    expect(native('historyUndo')).toBe(true);
    expect(editor.field.value).toBe('a');
    expect(native('historyRedo')).toBe(true);
    expect(editor.field.value).toBe('ab');
    expect(native('insertText')).toBe(false);
    expect(editor.changes).toEqual(['a', 'ab', 'a', 'ab']);
  });

  it('inserts over the selection as one undo step and puts the caret after the insertion', async () => {
    const editor = mount('林夏看着窗外');
    act(() => editor.field.focus());
    editor.field.setSelectionRange(2, 4);
    act(() => editor.handle.current!.insertAtCursor('阿明'));
    expect(editor.field.value).toBe('林夏阿明窗外');
    expect(editor.changes).toEqual(['林夏阿明窗外']);
    await act(() => new Promise((resolve) => requestAnimationFrame(resolve)));
    expect(document.activeElement).toBe(editor.field);
    expect([editor.field.selectionStart, editor.field.selectionEnd]).toEqual([4, 4]);

    editor.key({ key: 'z', ctrlKey: true });
    expect(editor.field.value).toBe('林夏看着窗外');
  });

  it('appends an insertion while the field has never had the focus', async () => {
    const editor = mount('场1 外景·天台·夜\n林夏: 走吧');
    act(() => editor.handle.current!.insertAtCursor('怀表'));
    expect(editor.field.value).toBe('场1 外景·天台·夜\n林夏: 走吧怀表');
    await act(() => new Promise((resolve) => requestAnimationFrame(resolve)));
    expect([editor.field.selectionStart, editor.field.selectionEnd]).toEqual([editor.field.value.length, editor.field.value.length]);
  });

  it('starts its history over when the owner replaces the text', () => {
    const editor = mount('one');
    editor.type('one!', 10_000);
    editor.replace('another episode');
    expect(editor.field.value).toBe('another episode');
    expect(editor.layerLines()).toEqual(['another episode']);
    editor.key({ key: 'z', ctrlKey: true });
    expect(editor.field.value).toBe('another episode');
  });

  it('draws only the lines around the scrolled position of a long script', () => {
    const script = Array.from({ length: 3000 }, (_, i) => `第${i + 1}行 林夏：台词`).join('\n');
    const editor = mount(script);
    expect(editor.gutterNumbers()[0]).toBe(1);
    expect(editor.layerLines().length).toBeLessThan(200);

    editor.scroller.scrollTop = 2000 * 20;
    act(() => editor.scroller.dispatchEvent(new Event('scroll')));
    const numbers = editor.gutterNumbers();
    expect(numbers[0]).toBeLessThanOrEqual(2001);
    expect(numbers.at(-1)).toBeGreaterThanOrEqual(2060);
    expect(editor.layerLines()).toEqual(script.split('\n').slice(numbers[0] - 1, numbers.at(-1)));
    // The layer's lines and the gutter's numbers sit where the field draws those lines.
    expect(parseFloat(editor.layer.style.top)).toBe(12 + (numbers[0] - 1) * 20);
  });

  it('holds only the lines around the view in the field and edits the whole script through it', () => {
    const lines = Array.from({ length: 5000 }, (_, i) => `line ${i}`);
    const editor = mount(lines.join('\n'));
    const held = () => ({ start: parseFloat(editor.field.style.top) / 20, lines: editor.field.value.split('\n') });
    expect(held().lines.length).toBeLessThan(1000);
    expect(held().lines).toEqual(lines.slice(0, held().lines.length));

    editor.scroller.scrollTop = 3000 * 20;
    act(() => editor.scroller.dispatchEvent(new Event('scroll')));
    const { start, lines: shown } = held();
    expect(start).toBeLessThanOrEqual(3000);
    expect(start + shown.length).toBeGreaterThan(3040);
    expect(shown).toEqual(lines.slice(start, start + shown.length));

    // Typing on line 3010 of the field changes line 3010 of the script, and nothing else.
    const row = 3010 - start;
    editor.type([...shown.slice(0, row), 'typed here', ...shown.slice(row + 1)].join('\n'), 20_000);
    const expected = [...lines.slice(0, 3010), 'typed here', ...lines.slice(3011)].join('\n');
    expect(editor.changes.at(-1)).toBe(expected);
    editor.key({ key: 'z', ctrlKey: true });
    expect(editor.changes.at(-1)).toBe(lines.join('\n'));
  });

  it('brings a caret left far behind back before a key acts, and reaches both ends of the script', () => {
    const lines = Array.from({ length: 5000 }, (_, i) => `line ${i}`);
    const editor = mount(lines.join('\n'));
    act(() => editor.field.focus());
    editor.field.setSelectionRange(6, 6); // inside "line 1"
    editor.scroller.scrollTop = 4000 * 20;
    act(() => editor.scroller.dispatchEvent(new Event('scroll')));
    expect(parseFloat(editor.field.style.top) / 20).toBeGreaterThan(3000);

    editor.key({ key: 'x' });
    expect(parseFloat(editor.field.style.top)).toBe(0);
    expect(editor.field.selectionStart).toBe(6);
    expect(editor.scroller.scrollTop).toBeLessThan(100);

    expect(editor.key({ key: 'End', ctrlKey: true })).toBe(true);
    const held = editor.field.value;
    expect(held.endsWith('line 4999')).toBe(true);
    expect(editor.field.selectionStart).toBe(held.length);

    expect(editor.key({ key: 'Home', ctrlKey: true, shiftKey: true })).toBe(true);
    expect(editor.field.value).toBe(lines.join('\n'));
    expect([editor.field.selectionStart, editor.field.selectionEnd, editor.field.selectionDirection]).toEqual([
      0,
      editor.field.value.length,
      'backward',
    ]);
  });

  it('pages by the editor’s view, keeping the column, and extends a selection with Shift', () => {
    const lines = Array.from({ length: 1000 }, (_, i) => `line ${String(i).padStart(3, '0')}`);
    const editor = mount(lines.join('\n'));
    Object.defineProperty(editor.scroller, 'clientHeight', { value: 400 }); // 20 rows: a page is 19 lines
    act(() => editor.field.focus());
    editor.field.setSelectionRange(3, 3);
    expect(editor.key({ key: 'PageDown' })).toBe(true);
    const at = () => {
      const offset = parseFloat(editor.field.style.top) / 20;
      const before = editor.field.value.slice(0, editor.field.selectionEnd).split('\n');
      return [offset + before.length - 1, before.at(-1)!.length];
    };
    expect(at()).toEqual([19, 3]);
    expect(editor.scroller.scrollTop).toBe(19 * 20);
    editor.key({ key: 'PageDown', shiftKey: true });
    expect(at()).toEqual([38, 3]);
    expect(editor.field.value.slice(editor.field.selectionStart, editor.field.selectionEnd)).toBe(
      ['e 019', ...lines.slice(20, 38), 'lin'].join('\n'),
    );
    editor.key({ key: 'PageUp' });
    editor.key({ key: 'PageUp' });
    editor.key({ key: 'PageUp' });
    expect(at()).toEqual([0, 0]);
  });

  it('selects the whole script with Ctrl+A', () => {
    const lines = Array.from({ length: 3000 }, (_, i) => `line ${i}`);
    const editor = mount(lines.join('\n'));
    expect(editor.key({ key: 'a', ctrlKey: true })).toBe(true);
    expect(editor.field.value).toBe(lines.join('\n'));
    expect([editor.field.selectionStart, editor.field.selectionEnd]).toEqual([0, editor.field.value.length]);
    editor.type('new', 30_000);
    expect(editor.changes).toEqual(['new']);
  });

  it('reports leaving the field', () => {
    const onBlur = vi.fn();
    const editor = mount('x', { onBlur });
    act(() => editor.field.focus());
    act(() => editor.field.blur());
    expect(onBlur).toHaveBeenCalledTimes(1);
  });
});
