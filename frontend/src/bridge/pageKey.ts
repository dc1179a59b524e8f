// `velmora serve` hands the page a key when it trades the printed token for the session cookie:
// the cookie also reaches other programs' servers on 127.0.0.1, the key only this page, which
// sends it with every command. The trade puts the key in the address's fragment (never sent
// to a server); the page keeps it for this tab, so a reload keeps working.

const STORAGE_KEY = 'velmora-key';
const HANDED = /^#velmora-key=([0-9a-f]+)$/;

/** Keeps the key that the address carries, if any, and takes it out of the address. */
export function takeHandedKey(): void {
  // No address where the sign-in screen is pre-rendered at build time.
  if (typeof location === 'undefined') return;
  const handed = HANDED.exec(location.hash);
  if (!handed) return;
  sessionStorage.setItem(STORAGE_KEY, handed[1]);
  history.replaceState(history.state, '', location.pathname + location.search);
}

/** The key this tab holds; empty when it was opened without a trade (its calls are then refused). */
export const pageKey = (): string => sessionStorage.getItem(STORAGE_KEY) ?? '';
