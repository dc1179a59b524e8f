// `velmora serve` hands the page a key when it trades the printed token for the session cookie:
// the cookie also reaches other programs' servers on 127.0.0.1, the key only this origin's pages,
// which send it with every command. The trade puts the key in the address's fragment (never sent
// to a server). It is kept in the origin's local storage, which pages on other ports cannot read,
// so every tab of this origin shares it: a new tab, a reload or a bookmark of the bare address
// works while the program runs. Each start hands out a new key, which replaces the last one.

const STORAGE_KEY = 'velmora-key';
const HANDED = /^#velmora-key=([0-9a-f]+)$/;

/** The origin's storage; null where the page may not use it (its calls are then refused). */
function storage(): Storage | null {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage;
  } catch {
    return null;
  }
}

/** Keeps the key that the address carries, if any, and takes it out of the address. */
export function takeHandedKey(): void {
  // No address where the sign-in screen is pre-rendered at build time.
  if (typeof location === 'undefined') return;
  const handed = HANDED.exec(location.hash);
  if (!handed) return;
  storage()?.setItem(STORAGE_KEY, handed[1]);
  history.replaceState(history.state, '', location.pathname + location.search);
}

/** The key this origin holds; empty when none was handed out (its calls are then refused). */
export const pageKey = (): string => storage()?.getItem(STORAGE_KEY) ?? '';

/**
 * Forgets `refused`, a key the server did not take (one from an earlier start), unless another
 * tab has stored a newer key meanwhile.
 */
export function forgetKey(refused: string): void {
  const kept = storage();
  if (refused !== '' && kept?.getItem(STORAGE_KEY) === refused) kept.removeItem(STORAGE_KEY);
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
