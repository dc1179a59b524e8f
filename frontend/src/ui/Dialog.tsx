import type { ReactNode } from 'react';

export interface DialogProps {
  open: boolean;
  onClose: () => void;
  title: ReactNode;
  /** The close button's accessible name, in the page's language. */
  closeLabel: string;
  width?: number;
  children?: ReactNode;
}

/** Closed only by its own controls: the surround and Escape do nothing. */
export function Dialog({ open, onClose, title, closeLabel, width = 520, children }: DialogProps) {
  if (!open) return null;
  return (
    <div className="fixed inset-0 z-50 overflow-y-auto bg-black/55 p-6">
      <div className="flex min-h-full items-center justify-center">
        <div role="dialog" aria-modal="true" className="vm-slide max-w-[94vw] rounded-2xl border border-line bg-card p-5" style={{ width }}>
          <div className="mb-4 flex items-center justify-between gap-4">
            <h2 className="text-[19px] font-bold">{title}</h2>
            <button
              type="button"
              aria-label={closeLabel}
              onClick={onClose}
              className="h-6 w-8 rounded-md text-t3 hover:bg-close-hover hover:text-t1"
            >
              ✕
            </button>
          </div>
          {children}
        </div>
      </div>
    </div>
  );
}
