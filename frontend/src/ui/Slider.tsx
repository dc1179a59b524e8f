import type { ReactNode } from 'react';

export interface SliderProps {
  label: ReactNode;
  min: number;
  max: number;
  step?: number;
  value: number;
  onChange: (value: number) => void;
  disabled?: boolean;
  /** The value as the user reads it, after the slider. */
  readout?: ReactNode;
  /** Gaps, padding and colour of the row. */
  className?: string;
  /** The slider's width; a row that runs short shrinks it no narrower than 4rem. */
  trackClassName?: string;
}

/** A labelled range slider in one row, optionally followed by its value. */
export function Slider({ label, min, max, step, value, onChange, disabled, readout, className = '', trackClassName = '' }: SliderProps) {
  return (
    <label className={`flex items-center text-[12px] ${className}`}>
      {label}
      <input
        type="range"
        min={min}
        max={max}
        step={step}
        value={value}
        disabled={disabled}
        onChange={(e) => onChange(Number(e.target.value))}
        className={`min-w-16 accent-[var(--color-accent)] ${trackClassName}`}
      />
      {readout}
    </label>
  );
}
