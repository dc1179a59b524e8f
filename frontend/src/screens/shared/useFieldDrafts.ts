import { useCallback, useLayoutEffect, useRef, useState } from 'react';
import {
  afterSave,
  changedFields,
  conflictingFields,
  followStore,
  hasChanges,
  openDrafts,
  sameFields,
  settleOn,
  type FieldDrafts,
} from './fieldDraftsModel';
import { draftsWithKept, useKeptTexts, type KeptFields } from './useKeptTexts';
import { requestTextChoice } from '../../stores/textChoice';

export interface FieldDraftsHandle<F> {
  /** What the fields show. */
  draft: F;
  edit: (patch: Partial<F>) => void;
  /** The fields changed since they were loaded: what a save sends. Reads the latest typing. */
  changes: () => Partial<F>;
  dirty: boolean;
  /** A save of `sent` answered with the stored record's fields. */
  saved: (sent: Partial<F>, stored: F) => void;
  /**
   * Before a save, with the record as read right now: every field whose stored text changed
   * since the director began typing in it is put to the director (keep mine, keep the stored
   * one, see both). Resolves with what the save may send; a question closed unanswered leaves
   * its field unsent and its typing in place.
   */
  changesOver: (fresh: F) => Promise<Partial<F>>;
  /** The changes that replace no stored text the page knows changed since the typing began: what may go without asking. */
  unaskedChanges: () => Partial<F>;
  /** The stored texts the typing of these changed fields began from. */
  basesOf: (changed: Partial<F>) => Partial<F>;
}

/**
 * An editor's fields over a stored record that may change under it (another window, an agent,
 * a language model's flow): untouched fields follow `stored` as it changes, typing stays, a save
 * sends only what the director changed and never replaces unseen a text stored meanwhile. With
 * `kept`, unsaved texts outlive the page (see `useKeptTexts`).
 */
export function useFieldDrafts<F extends Record<keyof F, string>>(stored: F, kept?: KeptFields<F>): FieldDraftsHandle<F> {
  const [drafts, setDrafts] = useState<FieldDrafts<F>>(() => draftsWithKept(openDrafts(stored), kept));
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
  const keepNow = useKeptTexts(drafts, latest, put, kept);
  const edit = useCallback((patch: Partial<F>) => put({ ...latest.current, draft: { ...latest.current.draft, ...patch } }), [put]);
  const changes = useCallback(() => changedFields(latest.current), []);
  const saved = useCallback(
    (sent: Partial<F>, record: F) => {
      put(afterSave(latest.current, sent, record));
      keepNow(latest.current);
    },
    [put, keepNow],
  );
  const name = kept?.name;
  const changesOver = useCallback(
    async (fresh: F) => {
      const before = latest.current;
      const keepMine = new Set<keyof F>();
      const undecided = new Set<keyof F>();
      for (const key of conflictingFields(before, fresh)) {
        const choice = await requestTextChoice({ field: name?.(key) ?? String(key), mine: before.draft[key], stored: fresh[key] });
        if (choice === 'mine') keepMine.add(key);
        if (choice === null) undecided.add(key);
      }
      // Typing made while the question was open stays; an unanswered field stays in conflict.
      const settled = settleOn({ ...before, draft: latest.current.draft }, fresh, new Set([...keepMine, ...undecided]));
      for (const key of undecided) settled.base[key] = before.base[key];
      put(settled);
      keepNow(settled);
      const send = changedFields(settled);
      for (const key of undecided) delete send[key];
      return send;
    },
    [put, name, keepNow],
  );
  const unaskedChanges = useCallback(() => {
    const send = changedFields(latest.current);
    for (const key of conflictingFields(latest.current, latest.current.loaded)) delete send[key];
    return send;
  }, []);
  const basesOf = useCallback(
    (changed: Partial<F>) =>
      Object.fromEntries(Object.keys(changed).map((key) => [key, latest.current.base[key as keyof F]])) as Partial<F>,
    [],
  );
  return { draft: drafts.draft, edit, changes, dirty: hasChanges(drafts), saved, changesOver, unaskedChanges, basesOf };
}
