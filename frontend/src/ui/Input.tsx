import { forwardRef, type InputHTMLAttributes, type TextareaHTMLAttributes } from 'react';

const base =
  'w-full rounded-lg border border-line-input bg-input px-3 py-2 text-[13px] text-t1 placeholder:text-t4 outline-none focus:border-accent';

// Typing names and prompts: no automatic capitals, corrections or spell marks unless asked.
const plain = { autoCapitalize: 'off', autoCorrect: 'off', spellCheck: false } as const;

export const Input = forwardRef<HTMLInputElement, InputHTMLAttributes<HTMLInputElement>>(function Input({ className = '', ...props }, ref) {
  return <input ref={ref} {...plain} {...props} className={`${base} ${className}`} />;
});

export const TextArea = forwardRef<HTMLTextAreaElement, TextareaHTMLAttributes<HTMLTextAreaElement>>(function TextArea(
  { className = '', ...props },
  ref,
) {
  return <textarea ref={ref} {...plain} {...props} className={`${base} resize-none leading-relaxed ${className}`} />;
});
