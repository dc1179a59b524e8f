import { forwardRef, useLayoutEffect, useRef, useState, type TextareaHTMLAttributes } from 'react';
import { boundedText, PASSAGE_CHARS } from '../../../lib/boundedText';
import { TextArea } from '../../../ui';

interface LongTextAreaProps extends Omit<TextareaHTMLAttributes<HTMLTextAreaElement>, 'value'> {
  value: string;
}

interface Place {
  start: number;
  end: number;
  scrollTop: number;
}

/**
 * A field whose text may be a whole pasted scene. A browser lays out every line of a field,
 * seen or not, so a long text is held whole only while the field has the focus; otherwise it
 * shows the text's start, marked "…" and read-only. Opening a shot then lays out a few dozen
 * lines; a click or Tab gives the field all of it, and the caller's state is always whole.
 */
export const LongTextArea = forwardRef<HTMLTextAreaElement, LongTextAreaProps>(function LongTextArea(
  { value, readOnly, onFocus, onBlur, onMouseDown, onMouseUp, ...props },
  ref,
) {
  const [focused, setFocused] = useState(false);
  const shown = focused ? value : boundedText(value, PASSAGE_CHARS);
  const cut = shown === value ? value.length : shown.length - 1;
  // Where the caret goes once the whole text is in the field: giving a field a new value moves
  // its caret to the end and may scroll it there.
  const place = useRef<(Place & { field: HTMLTextAreaElement }) | null>(null);
  // The selection the whole text had when the field was last left: keyboard focus returns to
  // it, since the shown start has moved the field's own caret to its end.
  const left = useRef<Place | null>(null);
  const clicking = useRef(false);
  // The press placed its caret in the shown start, where every offset up to the cut is the same
  // as in the whole text: the whole text takes that caret and that scroll position.
  const takeWhole = (field: HTMLTextAreaElement) => {
    if (!clicking.current) return;
    clicking.current = false;
    if (document.activeElement !== field) return;
    const at = (offset: number) => Math.min(offset, cut);
    place.current = { field, start: at(field.selectionStart), end: at(field.selectionEnd), scrollTop: field.scrollTop };
    setFocused(true);
  };
  useLayoutEffect(() => {
    if (!focused || !place.current) return;
    const { field, start, end, scrollTop } = place.current;
    place.current = null;
    field.setSelectionRange(start, end);
    field.scrollTop = scrollTop;
  }, [focused]);
  return (
    <TextArea
      ref={ref}
      {...props}
      value={shown}
      readOnly={readOnly || shown !== value}
      onMouseDown={(e) => {
        clicking.current = !focused;
        if (clicking.current) {
          // A press released outside the field (a drag out of it) sends the field no mouseup:
          // the document hears every release, so the focused field always takes the whole text.
          const field = e.currentTarget;
          document.addEventListener('mouseup', () => takeWhole(field), { capture: true, once: true });
        }
        onMouseDown?.(e);
      }}
      onMouseUp={onMouseUp}
      onFocus={(e) => {
        // Focus by a click waits for the click to place the caret; focus by the keyboard returns
        // to where the caret was when the field was left.
        if (!clicking.current) {
          const field = e.currentTarget;
          const own = { start: Math.min(field.selectionStart, cut), end: Math.min(field.selectionEnd, cut), scrollTop: 0 };
          place.current = { field, ...(left.current ?? own) };
          setFocused(true);
        }
        onFocus?.(e);
      }}
      onBlur={(e) => {
        const field = e.currentTarget;
        if (focused) left.current = { start: field.selectionStart, end: field.selectionEnd, scrollTop: field.scrollTop };
        clicking.current = false;
        setFocused(false);
        onBlur?.(e);
      }}
    />
  );
});
