import { create } from 'zustand';

export type ToastType = 'success' | 'warning' | 'info' | 'error';

export interface Toast {
  id: number;
  text: string;
  type: ToastType | string;
}

export const TOAST_LIFETIME_MS = 2800;

interface ToastState {
  toasts: Toast[];
  show: (text: string, type?: ToastType | string) => void;
}

let nextId = 1;

export const toastStore = create<ToastState>((set) => ({
  toasts: [],
  show: (text, type = 'info') => {
    const id = nextId++;
    set((s) => ({ toasts: [...s.toasts, { id, text, type }] }));
    setTimeout(() => set((s) => ({ toasts: s.toasts.filter((toast) => toast.id !== id) })), TOAST_LIFETIME_MS);
  },
}));

export const showToast = (text: string, type?: ToastType | string): void => toastStore.getState().show(text, type);
