/**
 * The texts of an editor against the store: `draft` is what the fields show, `loaded` what
 * each field held when it was last loaded or stored, and `base` the stored value the director's
 * typing in each field started from. A field is the director's own while its draft differs from
 * its loaded value; every other field follows the store. A field whose store moved away from its
 * base while the director typed is in conflict: only the director may say which text stays.
 */
export interface FieldDrafts<F> {
  draft: F;
  loaded: F;
  base: F;
}

const keysOf = <F extends object>(fields: F) => Object.keys(fields) as (keyof F)[];

const edited = <F extends object>({ draft, loaded }: FieldDrafts<F>, key: keyof F) => draft[key] !== loaded[key];

export function openDrafts<F extends object>(stored: F): FieldDrafts<F> {
  return { draft: { ...stored }, loaded: { ...stored }, base: { ...stored } };
}

/** The store changed: fields the director has not touched take the stored value; typing stays, on its base. */
export function followStore<F extends object>(drafts: FieldDrafts<F>, stored: F): FieldDrafts<F> {
  const draft = { ...drafts.draft };
  const base = { ...drafts.base };
  for (const key of keysOf(stored)) {
    if (!edited(drafts, key)) draft[key] = stored[key];
    if (draft[key] === stored[key]) base[key] = stored[key];
  }
  return { draft, loaded: { ...stored }, base };
}

/** What a save sends: only the fields the director changed since they were loaded. */
export function changedFields<F extends object>(drafts: FieldDrafts<F>): Partial<F> {
  const changed: Partial<F> = {};
  for (const key of keysOf(drafts.draft)) if (edited(drafts, key)) changed[key] = drafts.draft[key];
  return changed;
}

export function hasChanges<F extends object>(drafts: FieldDrafts<F>): boolean {
  return keysOf(drafts.draft).some((key) => edited(drafts, key));
}

/**
 * A save of `sent` came back as `stored`: the sent fields count as loaded with what was sent,
 * so typing that went on during the save stays the director's, and the rest follows the store.
 */
export function afterSave<F extends object>(drafts: FieldDrafts<F>, sent: Partial<F>, stored: F): FieldDrafts<F> {
  return followStore({ draft: drafts.draft, loaded: { ...drafts.loaded, ...sent }, base: { ...drafts.base, ...sent } }, stored);
}

/**
 * The fields a save would write over a text stored since the director's typing began, as
 * `fresh` (the record read right before the save) shows them.
 */
export function conflictingFields<F extends object>(drafts: FieldDrafts<F>, fresh: F): (keyof F)[] {
  return keysOf(fresh).filter((key) => edited(drafts, key) && fresh[key] !== drafts.base[key] && fresh[key] !== drafts.draft[key]);
}

/** The director's answer for one field: keep the typing, take the stored text, or none (the question was closed). */
export type FieldAnswer = 'mine' | 'stored' | null;

/**
 * The store refused a write and the director was asked about the fields `fresh` (the record read
 * after the refusal) shows moved: a field answered "mine" keeps its typing, now typed over the
 * text the question showed, so a store moved since is refused and asked about again; "stored"
 * takes that text; an unanswered field keeps its typing on its old base and decides nothing.
 * Untouched fields follow `fresh`; typing made meanwhile stays.
 */
export function answerOver<F extends object>(
  drafts: FieldDrafts<F>,
  fresh: F,
  answers: Partial<Record<keyof F, FieldAnswer>>,
): FieldDrafts<F> {
  const next = followStore(drafts, fresh);
  for (const key of keysOf(answers)) {
    if (answers[key] === 'mine') next.base[key] = fresh[key];
    if (answers[key] === 'stored') {
      next.draft[key] = fresh[key];
      next.base[key] = fresh[key];
    }
  }
  return next;
}

/** Texts kept from an earlier page, each with the stored text it was typed over, brought back as typing. */
export function withKept<F extends object>(drafts: FieldDrafts<F>, kept: Partial<F>): FieldDrafts<F> {
  return { ...drafts, draft: { ...drafts.draft, ...kept } };
}

/**
 * Texts put in the fields as typed over `over`, the stored texts they were made from (a kept text
 * chosen over the stored one shown beside it, a draft written from the texts stored at the call):
 * a store that has moved on since is asked about again before it is written over.
 */
export function typedOver<F extends object>(drafts: FieldDrafts<F>, texts: Partial<F>, over: Partial<F>): FieldDrafts<F> {
  const base = { ...drafts.base };
  for (const key of keysOf(texts)) base[key] = over[key] as F[keyof F];
  return { ...drafts, draft: { ...drafts.draft, ...texts }, base };
}

/**
 * The director's own save, made on an earlier page of the tab, stored `sent` over `over`: typing
 * here that began from the text it went over stands on what it stored, as after a save of this
 * page, so the next save is not taken for one over another window's text.
 */
export function ownStoredOver<F extends object>(drafts: FieldDrafts<F>, sent: Partial<F>, over: Partial<F>): FieldDrafts<F> {
  const base = { ...drafts.base };
  for (const key of keysOf(sent))
    if (key in base && typeof sent[key] === 'string' && over[key] === base[key]) base[key] = sent[key] as F[keyof F];
  return { ...drafts, base };
}

/** Field-by-field equality, for records rebuilt on every render. */
export function sameFields<F extends object>(a: F, b: F): boolean {
  return keysOf(a).every((key) => a[key] === b[key]);
}

/** A text kept from an earlier page, with the stored text it was typed over. */
export interface KeptText {
  text: string;
  base: string;
}

/**
 * What becomes of a kept text when its field opens over `stored`: done with once the store holds
 * it, brought back as typing while the store still holds its base, and otherwise shown beside
 * the stored text for the director to choose. A stored text that merely contains it (a shortened
 * line, a deleted last scene) is no answer for it.
 */
export function keptOutcome(kept: KeptText, stored: string): 'done' | 'restore' | 'choose' {
  if (kept.text === stored) return 'done';
  return kept.base === stored ? 'restore' : 'choose';
}
