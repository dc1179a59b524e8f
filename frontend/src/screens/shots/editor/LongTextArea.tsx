import { forwardRef, useState, type TextareaHTMLAttributes } from 'react';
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
  { value, readOnly, onFocus, onBlur, ...props },
  ref,
) {
  const [focused, setFocused] = useState(false);
  const shown = focused ? value : boundedText(value, PASSAGE_CHARS);
  return (
    <TextArea
      ref={ref}
      {...props}
      value={shown}
      readOnly={readOnly || shown !== value}
      onFocus={(e) => {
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
