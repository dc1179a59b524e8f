import { useCallback, useEffect, useMemo, useRef, type RefObject } from 'react';
import { requestTextChoice } from '../../stores/textChoice';
import { keptOutcome, typedOver, withKept, type FieldDrafts } from './fieldDraftsModel';
import { whenEditsGivenUp } from './leaving';
import {
  answerClosedByStore,
  dismissKept,
  forgetKept,
  forgetText,
  keepText,
  keptTexts,
  livePages,
  setKeptAside,
  takeKept,
  type KeptEntry,
  type KeptKind,
} from './keptTexts';

/** How the questions about an editor's fields name them. */
export interface FieldNames<F> {
  /** The record's name in the page's language (a shot's number, an episode, an asset), for the questions. */
  record: string;
  /** A field's name in the page's language, for the questions. */
  name: (key: keyof F) => string;
}

/** Where an editor's unsaved texts are kept, and what becomes of them when the editor goes. */
export interface KeptFields<F> extends FieldNames<F> {
  kind: KeptKind;
  id: string;
  /**
   * True where the editor stores its texts as it goes (they stay kept until stored); false where
   * closing the editor gives unsaved texts up, as the director was asked before.
   */
  keepWhenGone: boolean;
  /**
   * Where the editor stores its texts as it goes: stores a kept text the director has just chosen
   * over the stored one. Without it the chosen text is typing, saved with the rest.
   */
  storeChosen?: (key: keyof F) => void;
  /**
   * The fields that a write of the record names, from its patch or its bases, where the store
   * names them otherwise than the editor (a member of an object, another name). Without it the
   * store's names are the fields'.
   */
  fieldsOf?: (written: Record<string, unknown>) => Partial<F>;
}

/** Typing is written to the storage once it has held still this long, and at once when the page goes. */
const KEEP_AFTER_MS = 400;

const keysOf = <F extends object>(fields: F) => Object.keys(fields) as (keyof F & string)[];

/** Keeps each changed field with the stored text it was typed over, and forgets each field that holds its stored text again. */
function keepFields<F extends Record<keyof F, string>>(
  { kind, id }: KeptFields<F>,
  { draft, loaded, base }: FieldDrafts<F>,
  pageGoing = false,
): void {
  for (const key of keysOf(draft)) {
    if (draft[key] !== loaded[key]) keepText(kind, id, key, { text: draft[key], base: base[key] }, pageGoing);
    else forgetText(kind, id, key);
  }
}

/** The kept texts of a field over `stored` that are still to be offered; those done with are forgotten. */
function undone(entries: KeptEntry[], stored: string): KeptEntry[] {
  return entries.filter((entry) => {
    if (keptOutcome(entry, stored) !== 'done') return true;
    forgetKept(entry);
    return false;
  });
}

/** The one kept text of a field that comes back as its typing without a question, if there is exactly one and it was typed over what is stored. */
const alone = (entries: KeptEntry[], stored: string) =>
  entries.length === 1 && keptOutcome(entries[0], stored) === 'restore' ? entries[0] : undefined;

/**
 * The drafts an editor opens with: a field's one kept text typed over what is still stored comes
 * back as typing. Texts of pages still open are not taken here, and a field with several kept
 * texts brings none back: each is offered once the editor is open (see `useKeptTexts`).
 */
export function draftsWithKept<F extends Record<keyof F, string>>(opened: FieldDrafts<F>, kept?: KeptFields<F>): FieldDrafts<F> {
  if (!kept) return opened;
  const restored: Partial<F> = {};
  for (const key of keysOf(opened.loaded)) {
    const entries = undone(keptTexts(kept.kind, kept.id, key), opened.loaded[key]);
    const back = alone(entries, opened.loaded[key]);
    if (back) {
      takeKept(kept.kind, kept.id, key, back);
      restored[key] = back.text as F[typeof key];
    } else {
      // What this page kept earlier waits beside the others: the field keeps its new typing in its place.
      entries.forEach(setKeptAside);
    }
  }
  return withKept(opened, restored);
}

/** What the editor tells its kept texts at once. */
export interface KeptTextsHandle<F> {
  /** Keeps a state of the fields (after a save or a choice). */
  keepNow: (next: FieldDrafts<F>) => void;
  /** The director's typing of these fields was stored. */
  stored: (keys: (keyof F)[]) => void;
}

/**
 * Unsaved texts outlive the page: kept while they differ from the store (and written at once as
 * the page goes: a closed tab, a reload, the new address of a restarted server), they come back
 * when the record is opened next, in any page. One typed over a text that has changed since,
 * and every one of a field that several pages kept, is shown beside the stored text and the
 * director chooses; each is asked about once per open. A kept text goes only once stored or
 * declined: one whose question was closed is offered again at the next open, unless the
 * director's own newer typing of its field is stored in this page meanwhile, or goes on in its
 * place as the page or the editor goes (stored on the way out, else kept).
 */
export function useKeptTexts<F extends Record<keyof F, string>>(
  drafts: FieldDrafts<F>,
  latest: RefObject<FieldDrafts<F>>,
  put: (next: FieldDrafts<F>) => void,
  kept: KeptFields<F> | undefined,
): KeptTextsHandle<F> {
  const options = useRef(kept);
  useEffect(() => {
    options.current = kept;
  });
  // The typing the director gave up when asked: kept no more, whatever else goes on as the page goes.
  const givenUp = useRef<FieldDrafts<F> | null>(null);
  const keepNow = useCallback((next: FieldDrafts<F>, pageGoing = false) => {
    if (options.current && next !== givenUp.current) keepFields(options.current, next, pageGoing);
  }, []);

  // The kept texts not brought back as the editor opened, those of pages gone without a word included.
  const asked = useRef(false);
  useEffect(() => {
    const fields = options.current;
    if (!fields || asked.current) return;
    asked.current = true;
    const { kind, id } = fields;
    void (async () => {
      const live = await livePages();
      for (const key of keysOf(latest.current.loaded)) {
        const others = () => undone(keptTexts(kind, id, key, live), latest.current.loaded[key]).filter((entry) => !entry.own);
        const untyped = () => latest.current.draft[key] === latest.current.loaded[key];
        const back = untyped() ? alone(others(), latest.current.loaded[key]) : undefined;
        if (back) {
          takeKept(kind, id, key, back);
          put(withKept(latest.current, { [key]: back.text } as Partial<F>));
          continue;
        }
        for (const entry of others()) {
          const seen = latest.current.loaded[key];
          const choice = await requestTextChoice({
            record: fields.record,
            field: fields.name(key),
            mine: entry.text,
            stored: seen,
            kept: true,
          });
          if (choice === null) dismissKept(entry);
          if (choice !== 'mine') {
            if (choice === 'stored') forgetKept(entry);
            continue;
          }
          // Typing the field holds now is set aside, to be offered at the next open: the director chose over the stored text, not over it.
          if (!untyped()) {
            keepNow(latest.current);
            keptTexts(kind, id, key)
              .filter((mine) => mine.own)
              .forEach(setKeptAside);
          }
          // Mine: typing over the stored text just seen, stored at once where the editor stores as it goes.
          put(typedOver(latest.current, { [key]: entry.text } as Partial<F>, { [key]: seen } as Partial<F>));
          keepNow(latest.current);
          forgetKept(entry);
          options.current?.storeChosen?.(key);
        }
      }
    })();
  }, [latest, put, keepNow]);

  useEffect(() => {
    const timer = setTimeout(() => keepNow(drafts), KEEP_AFTER_MS);
    return () => clearTimeout(timer);
  }, [drafts, keepNow]);

  useEffect(() => {
    const fields = options.current;
    if (!fields) return;
    // What the fields hold when the page or the editor goes, not when they opened.
    const now = () => latest.current;
    // Typing that goes on (stored by the way out, else kept) answers the kept texts of its field
    // whose questions the director closed here before typing it.
    const goWithTyping = (pageGoing: boolean) => {
      const going = now();
      if (going === givenUp.current) return;
      keepNow(going, pageGoing);
      for (const key of keysOf(going.draft)) if (going.draft[key] !== going.loaded[key]) answerClosedByStore(fields.kind, fields.id, key);
    };
    const forgetTyping = () => {
      for (const key of keysOf(now().draft)) forgetText(fields.kind, fields.id, key);
    };
    const onPageHide = () => goWithTyping(true);
    window.addEventListener('pagehide', onPageHide);
    // Where closing the editor gives its typing up, leaving the page after the question that said so does too.
    const undoGiveUp = fields.keepWhenGone
      ? () => {}
      : whenEditsGivenUp(() => {
          givenUp.current = now();
          forgetTyping();
        });
    return () => {
      undoGiveUp();
      window.removeEventListener('pagehide', onPageHide);
      if (fields.keepWhenGone) goWithTyping(false);
      else forgetTyping();
    };
  }, [latest, keepNow]);

  const stored = useCallback((keys: (keyof F)[]) => {
    const fields = options.current;
    if (fields) for (const key of keys) answerClosedByStore(fields.kind, fields.id, String(key));
  }, []);
  return useMemo(() => ({ keepNow, stored }), [keepNow, stored]);
}
