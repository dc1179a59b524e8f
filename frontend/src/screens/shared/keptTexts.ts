import type { KeptText } from './fieldDraftsModel';

/**
 * Texts on their way to the store, kept in the browser's storage for this origin until the store
 * has taken them: a text the store refused, one whose write a closing tab, a reload or a
 * restarted server cut off, or an unsaved script or asset field whose page went. It comes back in
 * its field when the record is opened next, in this tab or, once the tab that typed it has gone,
 * in any tab. The storage outlives the tab, so a closed tab loses nothing either.
 */
export type KeptKind = 'shot' | 'episode' | 'asset';

interface KeptEntry extends KeptText {
  /** The tab that typed it; another tab takes it only once that tab has gone. */
  tab: string;
  released: boolean;
}

const PREFIX = 'vm.kept.';
const TAB_KEY = 'vm.tab';

const keyOf = (kind: KeptKind, id: string, field: string) => `${PREFIX}${kind}.${id}.${field}`;

function thisTab(): string {
  let tab = sessionStorage.getItem(TAB_KEY);
  if (!tab) {
    tab = crypto.randomUUID();
    sessionStorage.setItem(TAB_KEY, tab);
  }
  return tab;
}

function read(key: string): KeptEntry | null {
  const raw = localStorage.getItem(key);
  if (raw === null) return null;
  try {
    const entry = JSON.parse(raw) as Partial<KeptEntry>;
    if (typeof entry.text === 'string' && typeof entry.base === 'string') return entry as KeptEntry;
  } catch {
    // A damaged entry is dropped below.
  }
  localStorage.removeItem(key);
  return null;
}

/** Storage that is full or blocked keeps nothing; the field still holds the text while it is open. */
function tryStorage<R>(attempt: () => R, otherwise: R): R {
  try {
    return attempt();
  } catch {
    return otherwise;
  }
}

/** The text kept for a field that this tab may take, if any. */
export function keptText(kind: KeptKind, id: string, field: string): KeptText | null {
  return tryStorage(() => {
    const entry = read(keyOf(kind, id, field));
    return entry && (entry.released || entry.tab === thisTab()) ? { text: entry.text, base: entry.base } : null;
  }, null);
}

/** Keeps a field's text; `released` when the page is going, so that any tab may take it. */
export function keepText(kind: KeptKind, id: string, field: string, kept: KeptText, released = false): void {
  tryStorage(() => localStorage.setItem(keyOf(kind, id, field), JSON.stringify({ ...kept, tab: thisTab(), released })), undefined);
}

/** Forgets a field's kept text, unless another tab that is still open kept it. */
export function forgetText(kind: KeptKind, id: string, field: string): void {
  tryStorage(() => {
    if (keptText(kind, id, field)) localStorage.removeItem(keyOf(kind, id, field));
  }, undefined);
}

/** The page goes: what this tab kept may come back in any tab from now on. */
export function releaseKeptTexts(): void {
  tryStorage(() => {
    const tab = thisTab();
    const keys = Array.from({ length: localStorage.length }, (_, i) => localStorage.key(i) ?? '');
    for (const key of keys.filter((k) => k.startsWith(PREFIX))) {
      const entry = read(key);
      if (entry?.tab === tab && !entry.released) localStorage.setItem(key, JSON.stringify({ ...entry, released: true }));
    }
  }, undefined);
}
