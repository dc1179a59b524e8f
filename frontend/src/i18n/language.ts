import { createStore } from 'zustand/vanilla';
import { isLanguageCode, type LanguageCode } from './table';

const LANG_KEY = 'vm.lang';

export type LanguageChoice = LanguageCode | 'system';

/** zh-CN for any Chinese browser language, en-US for everything else. */
export function browserLanguage(tag: string | undefined): LanguageCode {
  return tag && tag.toLowerCase().startsWith('zh') ? 'zh-CN' : 'en-US';
}

/**
 * A stored language the program knows wins; an empty, missing or unknown one follows the
 * browser. Any program on the machine can write the stored text, and a name such as
 * "constructor" must not reach lookups keyed by language.
 */
export function chooseLanguage(stored: string | null, browserTag: string | undefined): LanguageCode {
  return stored && isLanguageCode(stored) ? stored : browserLanguage(browserTag);
}

function readStored(): string | null {
  try {
    return localStorage.getItem(LANG_KEY);
  } catch {
    return null;
  }
}

function writeStored(value: string): void {
  try {
    localStorage.setItem(LANG_KEY, value);
  } catch {
    // Without local storage the choice lasts for this run only.
  }
}

interface LanguageState {
  lang: string;
}

// A plain store (components read it through useStore): the page's start script reads it without React.
export const languageStore = createStore<LanguageState>(() => ({
  lang: chooseLanguage(readStored(), globalThis.navigator?.language),
}));

export function setLanguage(choice: LanguageChoice): void {
  if (choice === 'system') {
    writeStored('');
    languageStore.setState({ lang: browserLanguage(globalThis.navigator?.language) });
  } else {
    writeStored(choice);
    languageStore.setState({ lang: choice });
  }
}
