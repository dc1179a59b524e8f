import { tabStorage } from '../lib/browserStorage';
import { unansweredWrites, type HeldWrite } from './lostWrites';
import { TYPED_TEXT_WRITES } from './textCommands';

/**
 * A held save dies with its page: an address followed in the tab (the one a restarted server
 * printed), a reload. So the writes still unanswered as the page goes are kept in the tab's own
 * storage, with their bases, and the tab's next page sends them. Only that tab's pages take them:
 * another tab knows nothing of the press, and the page that held them is gone. They are written
 * only as the page goes, so a tab copied from a living page never inherits them.
 */
const KEPT = 'velmora-held-writes';

const isObject = (value: unknown): value is Record<string, unknown> => typeof value === 'object' && value !== null && !Array.isArray(value);

const isHeldWrite = (value: unknown): value is HeldWrite =>
  isObject(value) && typeof value.name === 'string' && value.name in TYPED_TEXT_WRITES && isObject(value.args);

function keep(): void {
  const writes = unansweredWrites();
  try {
    if (writes.length > 0) tabStorage()?.setItem(KEPT, JSON.stringify(writes));
  } catch {
    // Storage full or blocked: the typing itself is still kept with the field's texts.
  }
}

/** Takes the writes this tab's last page kept as it went; each is taken once. */
export function takeKeptWrites(): HeldWrite[] {
  const storage = tabStorage();
  const text = storage?.getItem(KEPT);
  if (!text) return [];
  storage?.removeItem(KEPT);
  try {
    const writes: unknown = JSON.parse(text);
    return Array.isArray(writes) ? writes.filter(isHeldWrite) : [];
  } catch {
    return [];
  }
}

/**
 * Keeps the unanswered writes whenever the page goes; a page brought back from the browser's
 * page cache still holds them itself and takes the copy back. Returns the removal.
 */
export function keepWritesAsPageGoes(): () => void {
  const onPageShow = (e: PageTransitionEvent) => void (e.persisted && takeKeptWrites());
  window.addEventListener('pagehide', keep);
  window.addEventListener('pageshow', onPageShow);
  return () => {
    window.removeEventListener('pagehide', keep);
    window.removeEventListener('pageshow', onPageShow);
  };
}
