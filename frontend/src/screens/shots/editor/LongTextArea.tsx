import { forwardRef, useLayoutEffect, useRef, useState, type TextareaHTMLAttributes } from 'react';
import { boundedText, PASSAGE_CHARS } from '../../../lib/boundedText';
import { TextArea } from '../../../ui';

interface LongTextAreaProps extends Omit<TextareaHTMLAttributes<HTMLTextAreaElement>, 'value'> {
  value: string;
}

/**
 * A field whose text may be a whole pasted scene. A browser lays out every line of a field,
 * seen or not, so a long text is held whole only while the field has the focus; otherwise it
 * shows the text's start, marked "…" and read-only. Opening a shot then lays out a few dozen
 * lines; a click or Tab gives the field all of it, and the caller's state is always whole.
 */
export const LongTextArea = forwardRef<HTMLTextAreaElement, LongTextAreaProps>(function LongTextArea(
  { value, readOnly, onFocus, onBlur, onMouseDown, ...props },
  ref,
) {
  const [focused, setFocused] = useState(false);
  const shown = focused ? value : boundedText(value, PASSAGE_CHARS);
  // Giving the field a new value moves its caret to the end: the caret it had when focused by the
  // keyboard (at the start) is put back, so typing goes where the user sees it. A click places
  // the caret itself, in the whole text, after the value has changed.
  const caret = useRef<{ field: HTMLTextAreaElement; start: number; end: number } | null>(null);
  const clicked = useRef(false);
  useLayoutEffect(() => {
    if (!focused || !caret.current) return;
    const { field, start, end } = caret.current;
    caret.current = null;
    field.setSelectionRange(start, end);
  }, [focused]);
  return (
    <TextArea
      ref={ref}
      {...props}
      value={shown}
      readOnly={readOnly || shown !== value}
      onMouseDown={(e) => {
        clicked.current = true;
        onMouseDown?.(e);
      }}
      onFocus={(e) => {
        const field = e.currentTarget;
        if (!clicked.current) caret.current = { field, start: field.selectionStart, end: field.selectionEnd };
        clicked.current = false;
        setFocused(true);
        onFocus?.(e);
      }}
      onBlur={(e) => {
        setFocused(false);
        onBlur?.(e);
      }}
    />
  );
});
