import {
  memo,
  useCallback,
  useEffect,
  useImperativeHandle,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type ChangeEvent,
  type KeyboardEvent,
  type Ref,
} from 'react';
import { highlightLine, nameMatcher, PIECE_CLASS, type NameMatcher } from './scriptHighlightModel';
import { ScriptHistory } from './scriptHistoryModel';
import { lineWindow } from './scriptLinesModel';

export interface ScriptEditorHandle {
  /** Replaces the field's selection with `text` (one undo step) and leaves the caret after it. */
  insertAtCursor(text: string): void;
}

export interface ScriptEditorProps {
  value: string;
  /** Receives the whole new text after every edit, undo, redo and insertion. */
  onChange: (text: string) => void;
  /** Character names to mark; the editor compares the list by content. */
  names: readonly string[];
  onBlur?: () => void;
  /** Ctrl/⌘+S. */
  onSave?: () => void;
  placeholder?: string;
  /** Sizing of the outer box (the editor fills it). */
  className?: string;
  ref?: Ref<ScriptEditorHandle>;
}

// Field, layer and gutter share one font, line height and inner margin, so that the coloured
// layer lies exactly under the field's transparent text.
const TEXT = 'font-mono text-[12.5px] leading-[1.6] whitespace-pre [tab-size:8]';
const LINE_PX = 20; // 12.5 px × 1.6
const PAD_PX = 12;
const CARET = '#d8d8d8';
// Only the lines in view (and this many either side) are drawn: a keystroke in a script of
// tens of thousands of lines repaints a few dozen.
const OVERSCAN = 20;
const FALLBACK_ROWS = 60;

const Line = memo(function Line({ text, names }: { text: string; names: NameMatcher }) {
  return (
    <div style={{ height: LINE_PX }}>
      {highlightLine(text, names).map((piece, i) =>
        piece.kind === 'plain' ? (
          piece.text
        ) : (
          <span key={i} className={PIECE_CLASS[piece.kind]}>
            {piece.text}
          </span>
        ),
      )}
    </div>
  );
});

export function ScriptEditor({ value, onChange, names, onBlur, onSave, placeholder, className = '', ref }: ScriptEditorProps) {
  const field = useRef<HTMLTextAreaElement>(null);
  const layer = useRef<HTMLDivElement>(null);
  const gutter = useRef<HTMLDivElement>(null);
  const historyRef = useRef<ScriptHistory>(null);
  historyRef.current ??= new ScriptHistory(value);
  const history = historyRef.current;
  // What the field holds. The field is left uncontrolled: a controlled one would also rewrite
  // its default value, the whole script, on every keystroke.
  const [initial] = useState(value);
  const shown = useRef(value);
  const [top, setTop] = useState(0);
  const [rows, setRows] = useState(FALLBACK_ROWS);

  const namesKey = JSON.stringify(names);
  const matcher = useMemo(() => nameMatcher(JSON.parse(namesKey) as string[]), [namesKey]);
  const first = Math.max(0, top - OVERSCAN);
  const { total, lines } = useMemo(() => lineWindow(value === '' ? ' ' : value, first, rows + 2 * OVERSCAN), [value, first, rows]);

  const syncScroll = useCallback(() => {
    const el = field.current;
    if (!el) return;
    const { scrollTop, scrollLeft } = el;
    if (layer.current) layer.current.style.transform = `translate(${-scrollLeft}px, ${-scrollTop}px)`;
    if (gutter.current) gutter.current.style.transform = `translateY(${-scrollTop}px)`;
    const line = Math.floor(scrollTop / LINE_PX);
    setTop(line - (line % OVERSCAN));
  }, []);

  useLayoutEffect(() => {
    const el = field.current;
    if (el && value !== shown.current) {
      el.value = value;
      shown.current = value;
    }
    // Another episode, a draft or an applied review: the undo history starts over.
    if (value !== history.last) history.reset(value);
    syncScroll();
  });

  useEffect(() => {
    const el = field.current;
    if (!el || typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(() => setRows(Math.ceil(el.clientHeight / LINE_PX) + 1));
    observer.observe(el);
    return () => observer.disconnect();
  }, []);

  const emit = (text: string) => {
    shown.current = text;
    onChange(text);
  };

  const restore = (text: string, caret: number) => {
    const el = field.current;
    if (el) {
      el.value = text;
      el.setSelectionRange(caret, caret);
    }
    emit(text);
  };

  useImperativeHandle(ref, () => ({
    insertAtCursor(text: string) {
      const el = field.current;
      const current = el ? el.value : history.last;
      const start = el ? el.selectionStart : current.length;
      const end = el ? el.selectionEnd : current.length;
      const next = current.slice(0, start) + text + current.slice(end);
      history.record(next, performance.now(), true);
      if (el) el.value = next;
      emit(next);
      requestAnimationFrame(() => {
        const now = field.current;
        if (!now) return;
        now.focus();
        now.setSelectionRange(start + text.length, start + text.length);
      });
    },
  }));

  const handleChange = (event: ChangeEvent<HTMLTextAreaElement>) => {
    const text = event.currentTarget.value;
    history.record(text, performance.now());
    emit(text);
  };

  const handleKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (!(event.ctrlKey || event.metaKey) || event.nativeEvent.isComposing) return;
    const key = event.key.toLowerCase();
    if (key === 'z' || key === 'y') {
      event.preventDefault();
      const step = key === 'z' && !event.shiftKey ? history.undo() : history.redo();
      if (step) restore(step.text, step.caret);
    } else if (key === 's') {
      event.preventDefault();
      onSave?.();
    }
  };

  const digits = String(total).length;
  return (
    <div className={`flex overflow-hidden rounded-lg border border-line-input bg-input focus-within:border-accent ${className}`}>
      <div
        aria-hidden
        className={`relative shrink-0 select-none overflow-hidden bg-card-deep text-right text-t4 ${TEXT}`}
        style={{ width: `calc(${digits}ch + ${2 * PAD_PX}px)` }}
      >
        <div ref={gutter} className="absolute inset-x-0 top-0">
          <div className="absolute inset-x-0" style={{ top: PAD_PX + first * LINE_PX, paddingRight: PAD_PX }}>
            {lines.map((_, i) => (
              <div key={first + i} style={{ height: LINE_PX }}>
                {first + i + 1}
              </div>
            ))}
          </div>
        </div>
      </div>
      <div className="relative min-w-0 flex-1">
        <div aria-hidden className={`pointer-events-none absolute inset-0 overflow-hidden text-t1 ${TEXT}`}>
          <div ref={layer} className="absolute left-0 top-0">
            <div className="absolute" style={{ top: PAD_PX + first * LINE_PX, left: PAD_PX }}>
              {lines.map((line, i) => (
                <Line key={first + i} text={line} names={matcher} />
              ))}
            </div>
          </div>
        </div>
        <textarea
          ref={field}
          defaultValue={initial}
          placeholder={placeholder}
          wrap="off"
          spellCheck={false}
          autoCapitalize="off"
          autoCorrect="off"
          onChange={handleChange}
          onKeyDown={handleKeyDown}
          onScroll={syncScroll}
          onBlur={onBlur}
          className={`absolute inset-0 h-full w-full resize-none overflow-auto bg-transparent text-transparent outline-none placeholder:text-t4 ${TEXT}`}
          style={{ padding: PAD_PX, caretColor: CARET }}
        />
      </div>
    </div>
  );
}
