import type { SelectHTMLAttributes } from 'react';

export interface SelectOption {
  value: string;
  label: string;
}

export interface SelectProps extends Omit<SelectHTMLAttributes<HTMLSelectElement>, 'onChange' | 'value'> {
  options: readonly SelectOption[];
  value: string;
  onChange: (value: string) => void;
  /**
   * The width class (the full row unless given). Kept apart from `className` because two width
   * classes in one list resolve by stylesheet order, not by which the caller meant.
   */
  width?: string;
}

/** A native drop-down in the look of the input. */
export function Select({ options, value, onChange, width = 'w-full', className = '', ...props }: SelectProps) {
  return (
    <select
      {...props}
      value={value}
      onChange={(e) => onChange(e.target.value)}
      className={`${width} rounded-lg border border-line-input bg-input px-3 py-2 text-[13px] text-t1 outline-none focus:border-accent disabled:opacity-45 ${className}`}
    >
      {options.map((option) => (
        <option key={option.value} value={option.value}>
          {option.label}
        </option>
      ))}
    </select>
  );
}
