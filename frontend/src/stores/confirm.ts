import { create } from 'zustand';
import { nextQuestion } from './questionOrder';

export interface ConfirmOptions {
  title?: string;
  message: string;
  confirmText?: string;
  cancelText?: string;
  danger?: boolean;
}

interface ConfirmState {
  open: boolean;
  options: ConfirmOptions | null;
  /** When the open question was asked, among all the page's questions. */
  order: number;
  request: (options: ConfirmOptions) => Promise<boolean>;
  respond: (answer: boolean) => void;
}

let pending: ((answer: boolean) => void) | null = null;

export const confirmStore = create<ConfirmState>((set) => ({
  open: false,
  options: null,
  order: 0,
  request: (options) => {
    // A request that replaces an unanswered one counts the old one as declined.
    pending?.(false);
    set({ open: true, options, order: nextQuestion() });
    return new Promise<boolean>((resolve) => {
      pending = resolve;
    });
  },
  respond: (answer) => {
    set({ open: false, options: null });
    const resolve = pending;
    pending = null;
    resolve?.(answer);
  },
}));

/** Asks before a destructive or costly action: true only when the user confirms. */
export const requestConfirm = (options: ConfirmOptions): Promise<boolean> => confirmStore.getState().request(options);
