import type { ReactNode } from 'react';
import { useSettledPress } from './settledPress';

export interface DialogProps {
  open: boolean;
  onClose: () => void;
  title: ReactNode;
  /** The close button's accessible name, in the page's language. */
  closeLabel: string;
  width?: number;
  /**
   * For a question the page puts by itself: which one it is, while it is the one on top. A new
   * one, or one uncovered, that appears under the pointer or the focus takes no press for a
   * moment, so the second press of a double click aimed at what was there does not answer it.
   */
  question?: string;
  children?: ReactNode;
}

/** Closed only by its own controls: the surround and Escape do nothing. */
export function Dialog({ open, onClose, title, closeLabel, width = 520, question, children }: DialogProps) {
  const { ref, onClickCapture } = useSettledPress<HTMLDivElement>(question);
  if (!open) return null;
  return (
    <div className="fixed inset-0 z-50 overflow-y-auto bg-black/55 p-6">
      <div className="flex min-h-full items-center justify-center">
        <div
          ref={ref}
          onClickCapture={onClickCapture}
          role="dialog"
          aria-modal="true"
          className="vm-slide max-w-[94vw] rounded-2xl border border-line bg-card p-5"
          style={{ width }}
        >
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
