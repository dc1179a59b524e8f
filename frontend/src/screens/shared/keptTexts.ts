import type { KeptText } from './fieldDraftsModel';

/**
 * Texts on their way to the store, kept in the browser's storage for this origin until the store
 * has taken them or the director has answered for them: a text the store refused, one whose write
 * a closing tab, a reload or a restarted server cut off, or an unsaved script or asset field whose
 * page went. Each page keeps its own text of each field, so two tabs typing in one field never
 * overwrite each other. A page's texts are its own while it lives; once it has gone (released as
 * it went, or holding no lock any more: crashed, or a window quit before it could say so) any page
 * that opens the record takes them.
 */
export type KeptKind = 'shot' | 'episode' | 'asset';

/** A kept text another page may take, as found in the storage. */
export interface KeptEntry extends KeptText {
  /** Where it is stored: what taking, answering or forgetting it names. */
  slot: string;
  /** When it was kept: texts of one field are offered oldest first. */
  at: number;
  /** This page's own text of the field: what the field's typing is kept as. */
  own: boolean;
}

interface StoredEntry extends KeptText {
  /** The page that typed it. */
  tab: string;
  at: number;
  released: boolean;
}

const PREFIX = 'vm.kept.';
const LOCK_PREFIX = 'vm.tab.';

const fieldKey = (kind: KeptKind, id: string, field: string) => `${PREFIX}${kind}.${id}.${field}`;
const fieldPrefix = (kind: KeptKind, id: string, field: string) => `${fieldKey(kind, id, field)}#`;

/**
 * This page's own name. It is new with every page, never taken from the tab's session storage,
 * which a duplicated tab copies. The page holds a lock of that name for as long as it lives:
 * other pages tell from the lock that it is still there.
 */
let tab: string | undefined;
function thisTab(): string {
  if (tab === undefined) {
    tab = crypto.randomUUID();
    // The lock is never let go: the browser frees it when the page goes, however it goes.
    void navigator.locks?.request(`${LOCK_PREFIX}${tab}`, () => new Promise<never>(() => {}));
  }
  return tab;
}

const ownSlot = (kind: KeptKind, id: string, field: string) => `${fieldPrefix(kind, id, field)}${thisTab()}`;

function read(slot: string): StoredEntry | null {
  const raw = localStorage.getItem(slot);
  if (raw === null) return null;
  try {
    const entry = JSON.parse(raw) as Partial<StoredEntry>;
    if (typeof entry.text === 'string' && typeof entry.base === 'string' && typeof entry.tab === 'string') return entry as StoredEntry;
  } catch {
    // A damaged entry is dropped below.
  }
  localStorage.removeItem(slot);
  return null;
}

const write = (slot: string, entry: StoredEntry) => localStorage.setItem(slot, JSON.stringify(entry));

/** Storage that is full or blocked keeps nothing; the field still holds the text while it is open. */
function tryStorage<R>(attempt: () => R, otherwise: R): R {
  try {
    return attempt();
  } catch {
    return otherwise;
  }
}

const slotsStartingWith = (prefix: string) =>
  Array.from({ length: localStorage.length }, (_, i) => localStorage.key(i) ?? '').filter((key) => key.startsWith(prefix));

/**
 * The pages alive right now, by the locks they hold (or wait for); null where the browser has no
 * locks, and then only a page that said it went counts as gone.
 */
export async function livePages(): Promise<ReadonlySet<string> | null> {
  if (!navigator.locks) return null;
  thisTab();
  const { held = [], pending = [] } = await navigator.locks.query();
  const names = [...held, ...pending].map((lock) => lock.name ?? '').filter((name) => name.startsWith(LOCK_PREFIX));
  return new Set(names.map((name) => name.slice(LOCK_PREFIX.length)));
}

/**
 * The texts kept for a field that this page may take, oldest first: its own, those of pages that
 * said they went, and, given `live`, those of pages not in it.
 */
export function keptTexts(kind: KeptKind, id: string, field: string, live: ReadonlySet<string> | null = null): KeptEntry[] {
  return tryStorage(() => {
    const own = thisTab();
    const entries: KeptEntry[] = [];
    // One text per field, from before each page kept its own, is found under the field's own name.
    const slots = [...slotsStartingWith(fieldPrefix(kind, id, field)), fieldKey(kind, id, field)];
    for (const slot of slots) {
      const entry = read(slot);
      if (!entry || !(entry.tab === own || entry.released || (live !== null && !live.has(entry.tab)))) continue;
      const { text, base, at = 0 } = entry;
      entries.push({ slot, text, base, at, own: entry.tab === own && slot === ownSlot(kind, id, field) });
    }
    return entries.sort((a, b) => a.at - b.at);
  }, []);
}

/** Keeps this page's text of a field; `released` when the page is going, so that any page may take it. */
export function keepText(kind: KeptKind, id: string, field: string, kept: KeptText, released = false): void {
  tryStorage(
    () => write(ownSlot(kind, id, field), { text: kept.text, base: kept.base, tab: thisTab(), at: Date.now(), released }),
    undefined,
  );
}

/** Forgets this page's text of a field; other pages' texts of it stay. */
export function forgetText(kind: KeptKind, id: string, field: string): void {
  tryStorage(() => localStorage.removeItem(ownSlot(kind, id, field)), undefined);
}

/** A kept text that was stored or answered for is gone. */
export function forgetKept(entry: KeptEntry): void {
  tryStorage(() => localStorage.removeItem(entry.slot), undefined);
}

/** A kept text comes back as this page's typing of its field: from now on this page keeps it. */
export function takeKept(kind: KeptKind, id: string, field: string, entry: KeptEntry): void {
  tryStorage(() => {
    const slot = ownSlot(kind, id, field);
    write(slot, { text: entry.text, base: entry.base, tab: thisTab(), at: entry.at, released: false });
    if (entry.slot !== slot) localStorage.removeItem(entry.slot);
  }, undefined);
}

/**
 * A kept text that stays where it is while the field holds other typing: this page's own is moved
 * out of the field's own slot (which keeps the typing from now on), free for any page to take.
 */
export function setKeptAside(entry: KeptEntry): KeptEntry {
  return tryStorage(() => {
    if (!entry.own) return entry;
    const slot = `${entry.slot.slice(0, -thisTab().length)}${crypto.randomUUID()}`;
    const { text, base, at } = entry;
    write(slot, { text, base, tab: thisTab(), at, released: true });
    localStorage.removeItem(entry.slot);
    return { ...entry, slot, own: false };
  }, entry);
}

/** The kept texts whose questions the director closed in this page: they stay, offered again at the next open. */
const closedHere = new Set<string>();

/** The director closed the question about a kept text: it stays kept, and this page remembers showing it. */
export function dismissKept(entry: KeptEntry): void {
  closedHere.add(entry.slot);
}

/**
 * This page stored the director's typing of a field, or goes with it (stored on the way out, else
 * kept in their place): the kept texts of that field whose questions the director closed here
 * are answered by it, newer typing made after seeing them.
 */
export function answerClosedByStore(kind: KeptKind, id: string, field: string): void {
  tryStorage(() => {
    for (const slot of closedHere) {
      if (slot !== fieldKey(kind, id, field) && !slot.startsWith(fieldPrefix(kind, id, field))) continue;
      closedHere.delete(slot);
      localStorage.removeItem(slot);
    }
  }, undefined);
}

/** The page goes: what it kept may come back in any page from now on. */
export function releaseKeptTexts(): void {
  tryStorage(() => {
    const own = thisTab();
    for (const slot of slotsStartingWith(PREFIX)) {
      const entry = read(slot);
      if (entry?.tab === own && !entry.released) write(slot, { ...entry, released: true });
    }
  }, undefined);
}
