import { useCallback, useEffect, useLayoutEffect, useRef, useState } from 'react';
import { onTakenOverStored } from '../../bridge/ownWrites';
import { textUndecided } from '../../bridge/pendingWrites';
import { TEXT_CHANGED } from '../../bridge/textCommands';
import { asRejection } from '../../bridge/transport';
import {
  afterSave,
  answerOver,
  changedFields,
  conflictingFields,
  followStore,
  hasChanges,
  openDrafts,
  ownStoredOver,
  sameFields,
  typedOver,
  type FieldAnswer,
  type FieldDrafts,
} from './fieldDraftsModel';
import { draftsWithKept, useKeptTexts, type FieldNames, type KeptFields } from './useKeptTexts';
import { requestTextChoice } from '../../stores/textChoice';
import { t } from '../../i18n/useT';

/** What a store of the changed texts goes through; see `FieldDraftsHandle.store`. */
export interface TextStore<F, R> {
  /** Writes the texts sent, each over the stored text its typing began from; answers with the stored record. */
  write: (send: Partial<F>, basedOn: Partial<F>) => Promise<R>;
  /** The record as stored right now: what a question shows; undefined when it cannot be read. */
  read: () => Promise<F | undefined>;
  fieldsOf: (record: R) => F;
  /** The changes this store sends (all by default). */
  pick?: (changes: Partial<F>) => Partial<F>;
}

export interface FieldDraftsHandle<F> {
  /** What the fields show. */
  draft: F;
  edit: (patch: Partial<F>) => void;
  /** Puts texts made from the stored texts `over` in the fields: their store asks where the store moved from `over`. */
  editOver: (texts: Partial<F>, over: Partial<F>) => void;
  /** The texts as the page last read or stored them. */
  loaded: () => F;
  /** The record as read just now, ahead of the page's own read: untouched fields take it, typing stays on its base. */
  follow: (stored: F) => void;
  /** The fields changed since they were loaded: what a save sends. Reads the latest typing. */
  changes: () => Partial<F>;
  dirty: boolean;
  /** A save of `sent` answered with the stored record's fields. */
  saved: (sent: Partial<F>, stored: F) => void;
  /**
   * Stores the changed texts, each over the stored text its typing began from. When the store
   * refuses (a text moved since), each moved field is put to the director (keep mine, keep the
   * stored one, see both) and the answer written over the text the question showed, asking
   * again if the store moved once more. A question closed unanswered stores nothing and rejects
   * as undecided, the typing kept in place. A store asked for while another is under way waits
   * for it, and one that left a field it would send undecided leaves it so: one press asks once.
   * Resolves with the stored record, or undefined when nothing was changed.
   */
  store: <R>(how: TextStore<F, R>) => Promise<R | undefined>;
  /** The changes that replace no stored text the page knows changed since the typing began: what may go without asking. */
  unaskedChanges: () => Partial<F>;
  /** The stored texts the typing of these changed fields began from. */
  basesOf: (changed: Partial<F>) => Partial<F>;
}

/**
 * An editor's fields over a stored record that may change under it (another window, an agent,
 * a language model's flow): untouched fields follow `stored` as it changes, typing stays, a save
 * sends only what the director changed and never replaces unseen a text stored meanwhile. The
 * questions name the fields by `names`; where they say where to keep them, unsaved texts outlive
 * the page (see `useKeptTexts`).
 */
export function useFieldDrafts<F extends Record<keyof F, string>>(stored: F, names?: FieldNames<F> | KeptFields<F>): FieldDraftsHandle<F> {
  const kept = names && 'kind' in names ? names : undefined;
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
  const { keepNow, stored: typingStored } = useKeptTexts(drafts, latest, put, kept);
  // The record's saves taken over from this tab's last page are the director's own.
  const [keptKind, keptId] = [kept?.kind, kept?.id];
  const fieldsOf = useRef(kept?.fieldsOf);
  useLayoutEffect(() => {
    fieldsOf.current = kept?.fieldsOf;
  });
  useEffect(() => {
    if (!keptKind) return undefined;
    return onTakenOverStored(`${keptKind}_update`, keptId, ({ patch, basedOn }) => {
      const asFields = fieldsOf.current ?? ((written: Record<string, unknown>) => written as Partial<F>);
      put(ownStoredOver(latest.current, asFields(patch), asFields(basedOn)));
    });
  }, [keptKind, keptId, put]);
  const edit = useCallback((patch: Partial<F>) => put({ ...latest.current, draft: { ...latest.current.draft, ...patch } }), [put]);
  const editOver = useCallback((texts: Partial<F>, over: Partial<F>) => put(typedOver(latest.current, texts, over)), [put]);
  const loaded = useCallback(() => latest.current.loaded, []);
  const follow = useCallback((fresh: F) => put(followStore(latest.current, fresh)), [put]);
  const changes = useCallback(() => changedFields(latest.current), []);
  const saved = useCallback(
    (sent: Partial<F>, record: F) => {
      put(afterSave(latest.current, sent, record));
      keepNow(latest.current);
      typingStored(Object.keys(sent) as (keyof F)[]);
    },
    [put, keepNow, typingStored],
  );
  const name = names?.name;
  const record = names?.record ?? '';
  const fieldName = useCallback((key: keyof F) => name?.(key) ?? String(key), [name]);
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
  // One store at a time; the fields left undecided by the last one, with the failure told for them.
  const queue = useRef<Promise<unknown>>(Promise.resolve());
  const running = useRef(0);
  const undecided = useRef<{ keys: Set<keyof F>; failure: unknown } | null>(null);
  // Writes over the moved texts, until they are stored or a question is closed.
  const settle = useCallback(
    async <R>({ write, read, fieldsOf, pick = (all) => all }: TextStore<F, R>): Promise<R | undefined> => {
      for (;;) {
        const send = pick(changedFields(latest.current));
        if (Object.keys(send).length === 0) return undefined;
        let refusal: unknown;
        const bases = basesOf(send);
        try {
          const record = await write(send, bases);
          saved(send, fieldsOf(record));
          return record;
        } catch (failure) {
          if (asRejection(failure).code !== TEXT_CHANGED) throw failure;
          refusal = failure;
        }
        // Refused over a base the page has since learned was its own save's: written again over that.
        if (!sameFields(bases, basesOf(send))) continue;
        const fresh = await read();
        const moved = fresh ? conflictingFields(latest.current, fresh).filter((key) => key in send) : [];
        // A refusal the record does not explain is told as it is, never written over.
        if (!fresh || moved.length === 0) throw refusal;
        const answers: Partial<Record<keyof F, FieldAnswer>> = {};
        for (const key of moved) {
          answers[key] = await requestTextChoice({ record, field: fieldName(key), mine: latest.current.draft[key], stored: fresh[key] });
        }
        const answered = answerOver(latest.current, fresh, answers);
        put(answered);
        keepNow(answered);
        const open = moved.filter((key) => answers[key] === null);
        if (open.length > 0) {
          undecided.current = {
            keys: new Set(open),
            failure: textUndecided(t('textChoice.subject', { values: { record, field: open.map(fieldName).join('、') } })),
          };
          throw undecided.current.failure;
        }
      }
    },
    [basesOf, saved, put, keepNow, fieldName, record],
  );
  const store = useCallback(
    <R>(how: TextStore<F, R>): Promise<R | undefined> => {
      const joined = running.current > 0;
      running.current += 1;
      const next = queue.current
        .catch(() => undefined)
        .then(() => {
          const left = undecided.current;
          const sends = Object.keys((how.pick ?? ((all) => all))(changedFields(latest.current))) as (keyof F)[];
          if (joined && left && sends.some((key) => left.keys.has(key))) throw left.failure;
          undecided.current = null;
          return settle(how);
        })
        .finally(() => {
          running.current -= 1;
        });
      queue.current = next;
      return next;
    },
    [settle],
  );
  return { draft: drafts.draft, edit, editOver, loaded, follow, changes, dirty: hasChanges(drafts), saved, store, unaskedChanges, basesOf };
}
