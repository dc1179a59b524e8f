import { useCallback, useEffect, useRef, type RefObject } from 'react';
import { requestTextChoice } from '../../stores/textChoice';
import { chooseKept, keptOutcome, withKept, type FieldDrafts } from './fieldDraftsModel';
import { forgetText, keepText, keptText, type KeptKind } from './keptTexts';

/** Where an editor's unsaved texts are kept, and what becomes of them when the editor goes. */
export interface KeptFields<F> {
  kind: KeptKind;
  id: string;
  /** A field's name in the page's language, for the questions. */
  name: (key: keyof F) => string;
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
}

/** Typing is written to the storage once it has held still this long, and at once when the page goes. */
const KEEP_AFTER_MS = 400;

const keysOf = <F extends object>(fields: F) => Object.keys(fields) as (keyof F & string)[];

/**
 * Keeps each changed field with the stored text it was typed over, and forgets each field that
 * holds its stored text again, but for those in `held` (a kept text the director is being asked
 * about). Texts kept as the page goes may come back in any tab.
 */
function keepFields<F extends Record<keyof F, string>>(
  { kind, id }: KeptFields<F>,
  { draft, loaded, base }: FieldDrafts<F>,
  held: ReadonlySet<string>,
  pageGoing = false,
): void {
  for (const key of keysOf(draft)) {
    if (held.has(key)) continue;
    if (draft[key] !== loaded[key]) keepText(kind, id, key, { text: draft[key], base: base[key] }, pageGoing);
    else forgetText(kind, id, key);
  }
}

/** The drafts an editor opens with: kept texts typed over what is still stored come back as typing. */
export function draftsWithKept<F extends Record<keyof F, string>>(opened: FieldDrafts<F>, kept?: KeptFields<F>): FieldDrafts<F> {
  if (!kept) return opened;
  const restored: Partial<F> = {};
  for (const key of keysOf(opened.loaded)) {
    const entry = keptText(kept.kind, kept.id, key);
    if (!entry) continue;
    const outcome = keptOutcome(entry, opened.loaded[key]);
    if (outcome === 'stored') forgetText(kept.kind, kept.id, key);
    if (outcome === 'restore') restored[key] = entry.text as F[typeof key];
  }
  return withKept(opened, restored);
}

/**
 * Unsaved texts outlive the page: kept while they differ from the store (and written at once as
 * the page goes: a closed tab, a reload, the new address of a restarted server), they come back
 * when the record is opened next. One typed over a text that has changed since is shown beside
 * it, and the director chooses. Returns what keeps a state at once (after a save or a choice).
 */
export function useKeptTexts<F extends Record<keyof F, string>>(
  drafts: FieldDrafts<F>,
  latest: RefObject<FieldDrafts<F>>,
  put: (next: FieldDrafts<F>) => void,
  kept: KeptFields<F> | undefined,
): (next: FieldDrafts<F>) => void {
  const options = useRef(kept);
  useEffect(() => {
    options.current = kept;
  });
  const held = useRef(new Set<string>());
  const keepNow = useCallback((next: FieldDrafts<F>, pageGoing = false) => {
    if (options.current) keepFields(options.current, next, held.current, pageGoing);
  }, []);

  // Kept texts typed over a text stored since: asked once, when the editor opens.
  const asked = useRef(false);
  useEffect(() => {
    const fields = options.current;
    if (!fields || asked.current) return;
    asked.current = true;
    void (async () => {
      const asking = keysOf(latest.current.loaded).flatMap((key) => {
        const entry = keptText(fields.kind, fields.id, key);
        return entry && keptOutcome(entry, latest.current.loaded[key]) === 'choose' ? [{ key, entry }] : [];
      });
      for (const { key } of asking) held.current.add(key);
      for (const { key, entry } of asking) {
        const seen = latest.current.loaded[key];
        const choice = await requestTextChoice({ field: fields.name(key), mine: entry.text, stored: seen, kept: true });
        // Unanswered: kept as it was, asked again next time.
        if (choice === null) continue;
        held.current.delete(key);
        if (choice === 'stored') {
          forgetText(fields.kind, fields.id, key);
          continue;
        }
        // Mine: typing over the stored text just seen, stored at once where the editor stores as it goes.
        put(chooseKept(latest.current, key, entry.text as F[keyof F], seen));
        options.current?.storeChosen?.(key);
      }
    })();
  }, [latest, put]);

  useEffect(() => {
    const timer = setTimeout(() => keepNow(drafts), KEEP_AFTER_MS);
    return () => clearTimeout(timer);
  }, [drafts, keepNow]);

  useEffect(() => {
    const fields = options.current;
    if (!fields) return;
    // What the fields hold when the page or the editor goes, not when they opened.
    const now = () => latest.current;
    const asking = held.current;
    const onPageHide = () => keepNow(now(), true);
    window.addEventListener('pagehide', onPageHide);
    return () => {
      window.removeEventListener('pagehide', onPageHide);
      if (fields.keepWhenGone) keepNow(now());
      else for (const key of keysOf(now().draft)) if (!asking.has(key)) forgetText(fields.kind, fields.id, key);
    };
  }, [latest, keepNow]);

  return keepNow;
}
