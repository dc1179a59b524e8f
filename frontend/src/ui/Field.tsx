import { useId, type ReactNode } from 'react';

export interface FieldProps {
  label: ReactNode;
  hint?: ReactNode;
  children: ReactNode;
  /** Several controls (a row of choice buttons): a labelled group, not a label that would click the first. */
  group?: boolean;
}

export function Field({ label, hint, children, group }: FieldProps) {
  const labelId = useId();
  const header = (
    <div className="mb-1.5 flex items-baseline justify-between">
      <span id={labelId} className="text-[12px] font-medium text-t3">
        {label}
      </span>
      {hint !== undefined && <span className="text-[10.5px] text-t4">{hint}</span>}
    </div>
  );
  if (group) {
    return (
      <div role="group" aria-labelledby={labelId}>
        {header}
        {children}
      </div>
    );
  }
  return (
    <label className="block">
      {header}
      {children}
    </label>
  );
}
