import {
  memo,
  useCallback,
  useEffect,
  useImperativeHandle,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type KeyboardEvent,
  type Ref,
} from 'react';
import { highlightLine, nameMatcher, PIECE_CLASS, type NameMatcher } from './scriptHighlightModel';
import { ScriptHistory } from './scriptHistoryModel';
import { normalizeLineBreaks } from './scriptLinesModel';
import { LINE_PX, PAD_PX, WindowedField } from './windowedField';

export interface ScriptEditorHandle {
  /**
   * Replaces the field's selection with `text` (one undo step) and leaves the caret after it;
   * appends it while the field has never had the focus, as no caret has been placed yet.
   */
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
// layer lies exactly under the field's transparent text. All three scroll together in one box
// as tall as the whole script; the field holds only the lines around the view (WindowedField).
const TEXT = 'font-mono text-[12.5px] leading-[1.6] whitespace-pre [tab-size:8] [font-variant-ligatures:none]';
const CARET = '#d8d8d8';
// The layer draws only the lines in view and this many either side.
const OVERSCAN = 20;
const FALLBACK_ROWS = 60;
// The undo history is compacted once typing has paused this long.
const COMPACT_AFTER_MS = 1000;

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
  const textarea = useRef<HTMLTextAreaElement>(null);
  const scroller = useRef<HTMLDivElement>(null);
  const [{ field, history }] = useState(() => {
    const text = normalizeLineBreaks(value);
    return { field: new WindowedField(text), history: new ScriptHistory(text) };
  });
  const [top, setTop] = useState(0);
  const [rows, setRows] = useState(FALLBACK_ROWS);
  const [, redraw] = useState(0);
  const compaction = useRef(0);
  /** Whether the user has placed a caret yet: before that, an insertion goes at the end. */
  const caretPlaced = useRef(false);

  const namesKey = JSON.stringify(names);
  const matcher = useMemo(() => nameMatcher(JSON.parse(namesKey) as string[]), [namesKey]);
  const first = Math.max(0, top - OVERSCAN);
  const { total, lines } = field.view(first, rows + 2 * OVERSCAN);

  const followView = useCallback(() => {
    const line = Math.floor((scroller.current?.scrollTop ?? 0) / LINE_PX);
    setTop(line - (line % OVERSCAN));
  }, []);

  useLayoutEffect(() => {
    field.attach(textarea.current, scroller.current);
    return () => field.attach(null, null);
  }, [field]);

  useLayoutEffect(() => {
    // The text the editor emitted comes back as the same string; anything else (another
    // episode, a draft, an applied review) replaces the field's text and starts the history over.
    if (value === field.text) return;
    const text = normalizeLineBreaks(value);
    if (text === field.text) return;
    history.reset(text);
    field.replace(text, field.selection, false);
    // The field lives outside React's state: one more render shows its new text.
    // eslint-disable-next-line react-hooks/set-state-in-effect
    redraw((n) => n + 1);
  }, [value, field, history]);

  useEffect(() => () => clearTimeout(compaction.current), []);

  useEffect(() => {
    const box = scroller.current!;
    const follow = () => field.selectionChanged();
    document.addEventListener('selectionchange', follow);
    const observer = new ResizeObserver(() => setRows(Math.ceil(box.clientHeight / LINE_PX) + 1));
    observer.observe(box);
    return () => {
      document.removeEventListener('selectionchange', follow);
      observer.disconnect();
    };
  }, [field]);

  const compactLater = () => {
    clearTimeout(compaction.current);
    compaction.current = window.setTimeout(() => history.compact(), COMPACT_AFTER_MS);
  };

  const record = (next: string, forced = false) => {
    history.record(next, performance.now(), forced);
    compactLater();
  };

  useImperativeHandle(ref, () => ({
    insertAtCursor(inserted: string) {
      const { start, end } = caretPlaced.current ? field.selection : { start: field.text.length, end: field.text.length };
      const next = field.text.slice(0, start) + normalizeLineBreaks(inserted) + field.text.slice(end);
      const caret = next.length - (field.text.length - end);
      record(next, true);
      field.replace(next, { start: caret, end: caret, backward: false }, true);
      onChange(next);
      requestAnimationFrame(() => textarea.current?.focus());
    },
  }));

  const handleInput = () => {
    const next = field.input();
    record(next);
    onChange(next);
  };

  const step = (redo: boolean) => {
    const restored = redo ? history.redo() : history.undo();
    if (!restored) return;
    compactLater();
    field.replace(restored.text, { start: restored.caret, end: restored.caret, backward: false }, true);
    onChange(restored.text);
  };
  const latestStep = useRef(step);
  useLayoutEffect(() => {
    latestStep.current = step;
  });

  // The browser's own Undo and Redo (its menus) go through this history too: the field's own
  // history knows only the window it held at the time.
  useEffect(() => {
    const el = textarea.current;
    const intercept = (event: InputEvent) => {
      if (event.inputType !== 'historyUndo' && event.inputType !== 'historyRedo') return;
      event.preventDefault();
      latestStep.current(event.inputType === 'historyRedo');
    };
    el?.addEventListener('beforeinput', intercept);
    return () => el?.removeEventListener('beforeinput', intercept);
  }, []);

  const handleKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    const key = event.key.toLowerCase();
    if ((event.ctrlKey || event.metaKey) && !event.nativeEvent.isComposing && (key === 'z' || key === 'y' || key === 's')) {
      event.preventDefault();
      if (key === 's') onSave?.();
      else step(key === 'y' || event.shiftKey);
      return;
    }
    field.keyDown(event.nativeEvent);
  };

  const handleScroll = () => {
    field.scrolled();
    followView();
  };

  const digits = String(total).length;
  const at = { top: PAD_PX + first * LINE_PX };
  return (
    <div className={`flex overflow-hidden rounded-lg border border-line-input bg-input focus-within:border-accent ${className}`}>
      <div ref={scroller} onScroll={handleScroll} className="relative min-w-0 flex-1 overflow-auto">
        <div className={`flex min-h-full min-w-full ${TEXT}`} style={{ height: (total + 1) * LINE_PX + 2 * PAD_PX }}>
          <div
            aria-hidden
            className="sticky left-0 z-10 shrink-0 select-none bg-card-deep text-right text-t4"
            style={{ width: `calc(${digits}ch + ${2 * PAD_PX}px)` }}
          >
            <div className="absolute inset-x-0" style={{ ...at, paddingRight: PAD_PX }}>
              {lines.map((_, i) => (
                <div key={first + i} style={{ height: LINE_PX }}>
                  {first + i + 1}
                </div>
              ))}
            </div>
          </div>
          <div className="relative flex-1">
            <div aria-hidden className="pointer-events-none absolute text-t1" style={{ ...at, left: PAD_PX }}>
              {(total === 1 && lines[0] === '' ? [' '] : lines).map((line, i) => (
                <Line key={first + i} text={line} names={matcher} />
              ))}
            </div>
            <textarea
              ref={textarea}
              placeholder={placeholder}
              wrap="off"
              spellCheck={false}
              autoCapitalize="off"
              autoCorrect="off"
              onChange={handleInput}
              onKeyDown={handleKeyDown}
              onScroll={() => field.fieldScrolled()}
              onMouseDown={() => field.pointerDown()}
              onMouseUp={() => field.selectionChanged()}
              onCompositionStart={() => field.compositionStart()}
              onCompositionEnd={() => field.compositionEnd()}
              onFocus={() => (caretPlaced.current = true)}
              onBlur={onBlur}
              className={`absolute left-0 resize-none overflow-hidden bg-transparent text-transparent outline-none placeholder:text-t4 ${TEXT}`}
              style={{ padding: PAD_PX, caretColor: CARET }}
            />
          </div>
        </div>
      </div>
    </div>
  );
}
