// `velmora serve` hands the page a key when it trades the printed token for the session cookie:
// the cookie also reaches other programs' servers on 127.0.0.1, the key only this origin's pages,
// which send it with every command. The trade puts the key in the address's fragment (never sent
// to a server). It is kept in the origin's local storage, which pages on other ports cannot read,
// so every tab of this origin shares it: a new tab, a reload or a bookmark of the bare address
// works while the program runs. Each start hands out a new key, which replaces the last one.
//
// Any page can send the browser to this address with a key of its own making, so a handed key
// waits in the tab's own storage and is used by that tab alone until the server takes it; only
// then does it replace the origin's. One the server refuses is dropped, and the tab goes on with
// the origin's key.
//
// A key the server refused is set aside by the tab that met the refusal, in that tab's own
// storage, never taken out of the origin's: the origin's storage reaches other tabs late, so a
// tab that still sees the old key there could otherwise remove the new one another tab was just
// handed.

import { originStorage, tabStorage } from '../lib/browserStorage';

const STORAGE_KEY = 'velmora-key';
const REFUSED_KEY = 'velmora-refused-key';
const HANDED_KEY = 'velmora-handed-key';
const HANDED = /^#velmora-key=([0-9a-f]+)$/;

/** Sets aside the key that the address carries, if any, for this tab, and takes it out of the address. */
export function takeHandedKey(): void {
  // No address where the sign-in screen is pre-rendered at build time.
  if (typeof location === 'undefined') return;
  const handed = HANDED.exec(location.hash);
  if (!handed) return;
  tabStorage()?.setItem(HANDED_KEY, handed[1]);
  history.replaceState(history.state, '', location.pathname + location.search);
}

/**
 * The key this tab calls with: one handed to it and not yet answered, else the one this origin
 * holds; empty when none was handed out or this tab met its refusal (its calls are then refused).
 */
export function pageKey(): string {
  const handed = tabStorage()?.getItem(HANDED_KEY);
  if (handed) return handed;
  const held = originStorage()?.getItem(STORAGE_KEY) ?? '';
  return held === tabStorage()?.getItem(REFUSED_KEY) ? '' : held;
}

/** The server took `key`: one handed to this tab becomes the origin's. */
export function keyTaken(key: string): void {
  if (key === '' || key !== tabStorage()?.getItem(HANDED_KEY)) return;
  originStorage()?.setItem(STORAGE_KEY, key);
  tabStorage()?.removeItem(HANDED_KEY);
}

/**
 * Sets aside `refused`, a key the server did not take, for this tab: a newer one is used as it
 * comes. True when it was one handed to this tab: the origin's key is used again.
 */
export function forgetKey(refused: string): boolean {
  if (refused === '') return false;
  if (refused === tabStorage()?.getItem(HANDED_KEY)) {
    tabStorage()?.removeItem(HANDED_KEY);
    return true;
  }
  tabStorage()?.setItem(REFUSED_KEY, refused);
  return false;
}

/** Calls `changed` whenever another tab of this origin stores or forgets the key; returns the removal. */
export function onKeyChange(changed: () => void): () => void {
  // No window where the sign-in screen is pre-rendered at build time.
  if (typeof window === 'undefined') return () => undefined;
  const listener = (e: StorageEvent) => {
    if (e.key === STORAGE_KEY || e.key === null) changed();
  };
  window.addEventListener('storage', listener);
  return () => window.removeEventListener('storage', listener);
}
