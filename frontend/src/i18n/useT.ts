import { useCallback, useMemo } from 'react';
import { useStore } from 'zustand';
import { languageStore } from './language';
import { translate, translateList, type LookupOptions } from './translate';

export type T = (keys: string | readonly string[], options?: LookupOptions) => string;

/** Lookup in the current language outside React (toasts from listeners, error messages). */
export const t: T = (keys, options) => translate(languageStore.getState().lang, keys, options);

export const tList = (key: string): string[] => translateList(languageStore.getState().lang, key);

/** Lookup bound to the current language; components re-render when it changes. */
export function useT(): T {
  const lang = useStore(languageStore, (s) => s.lang);
  return useCallback<T>((keys, options) => translate(lang, keys, options), [lang]);
}

/** A list key (genres, tips) in the current language; components re-render when it changes. */
export function useTList(key: string): string[] {
  const lang = useStore(languageStore, (s) => s.lang);
  return useMemo(() => translateList(lang, key), [lang, key]);
}

export function useLanguage(): string {
  return useStore(languageStore, (s) => s.lang);
}
