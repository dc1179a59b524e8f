import { useCallback, useLayoutEffect, useRef, useState } from 'react';
import { afterSave, changedFields, followStore, hasChanges, openDrafts, sameFields, type FieldDrafts } from './fieldDraftsModel';

export interface FieldDraftsHandle<F> {
  /** What the fields show. */
  draft: F;
  edit: (patch: Partial<F>) => void;
  /** The fields changed since they were loaded: what a save sends. Reads the latest typing. */
  changes: () => Partial<F>;
  dirty: boolean;
  /** A save of `sent` answered with the stored record's fields. */
  saved: (sent: Partial<F>, stored: F) => void;
}

/**
 * An editor's fields over a stored record that may change under it (another window, an agent,
 * a language model's flow): untouched fields follow `stored` as it changes, typing stays, and a
 * save sends only what the director changed.
 */
export function useFieldDrafts<F extends object>(stored: F): FieldDraftsHandle<F> {
  const [drafts, setDrafts] = useState<FieldDrafts<F>>(() => openDrafts(stored));
  const [seen, setSeen] = useState(stored);
  if (!sameFields(seen, stored)) {
    // A new stored record is taken during the render, so no frame shows a field behind it.
    setSeen(stored);
    setDrafts((current) => followStore(current, stored));
  }
  // Saves read the latest typing, even typing not rendered yet.
  const latest = useRef(drafts);
  useLayoutEffect(() => {
    latest.current = drafts;
  }, [drafts]);
  const put = useCallback((next: FieldDrafts<F>) => {
    latest.current = next;
    setDrafts(next);
  }, []);
  const edit = useCallback((patch: Partial<F>) => put({ ...latest.current, draft: { ...latest.current.draft, ...patch } }), [put]);
  const changes = useCallback(() => changedFields(latest.current), []);
  const saved = useCallback((sent: Partial<F>, record: F) => put(afterSave(latest.current, sent, record)), [put]);
  return { draft: drafts.draft, edit, changes, dirty: hasChanges(drafts), saved };
}
