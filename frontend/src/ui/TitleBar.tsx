import type { ReactNode } from 'react';

export interface TitleBarProps {
  brand: string;
  /** Null until it was read: no version is shown rather than a made-up one. */
  version: string | null;
  crumb?: string;
  /** Shown after the version (the update pill). */
  children?: ReactNode;
}

/**
 * The top row of every full-page screen. The row, the left group's own area and the crumb area
 * are window drag regions (data-drag-region); the texts and buttons inside the group are not.
 */
export function TitleBar({ brand, version, crumb, children }: TitleBarProps) {
  return (
    <div data-drag-region className="flex h-10 shrink-0 items-center border-b border-hair bg-titlebar pr-4 pl-[78px]">
      <div data-drag-region className="flex items-center gap-2">
        <span className="text-[12px] font-semibold text-t2">{brand}</span>
        {version && <span className="font-mono text-[10px] text-t4">v{version}</span>}
        {children}
      </div>
      <div data-drag-region className="min-w-0 flex-1 truncate text-center font-mono text-[12px] text-t4">
        {crumb}
      </div>
      <div data-drag-region className="w-[78px] shrink-0 self-stretch" />
    </div>
  );
}
