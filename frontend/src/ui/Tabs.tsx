import type { ReactNode } from 'react';

export interface Tab<K extends string> {
  key: K;
  label: ReactNode;
  /** A number shown after the label (items in the tab). */
  count?: number;
}

export interface TabsProps<K extends string> {
  tabs: readonly Tab<K>[];
  value: K;
  onChange: (key: K) => void;
  className?: string;
}

export function Tabs<K extends string>({ tabs, value, onChange, className = '' }: TabsProps<K>) {
  return (
    <div role="tablist" className={`flex gap-1 border-b border-line ${className}`}>
      {tabs.map((tab) => {
        const selected = tab.key === value;
        return (
          <button
            key={tab.key}
            type="button"
            role="tab"
            aria-selected={selected}
            onClick={() => onChange(tab.key)}
            className={`-mb-px border-b-2 px-3 py-2 text-[13px] ${selected ? 'border-accent text-t1' : 'border-transparent text-t3 hover:text-t1'}`}
          >
            {tab.label}
            {tab.count !== undefined && <span className="ml-1.5 font-mono text-[11px] text-t4">{tab.count}</span>}
          </button>
        );
      })}
    </div>
  );
}
