/**
 * The texts of an editor against the store: `draft` is what the fields show, `loaded` what
 * each field held when it was last loaded or stored. A field is the director's own while its
 * draft differs from its loaded value; every other field follows the store.
 */
export interface FieldDrafts<F> {
  draft: F;
  loaded: F;
}

const keysOf = <F extends object>(fields: F) => Object.keys(fields) as (keyof F)[];

export function openDrafts<F extends object>(stored: F): FieldDrafts<F> {
  return { draft: { ...stored }, loaded: { ...stored } };
}

/** The store changed: fields the director has not touched take the stored value; typing stays. */
export function followStore<F extends object>({ draft, loaded }: FieldDrafts<F>, stored: F): FieldDrafts<F> {
  const next = { ...draft };
  for (const key of keysOf(stored)) if (draft[key] === loaded[key]) next[key] = stored[key];
  return { draft: next, loaded: { ...stored } };
}

/** What a save sends: only the fields the director changed since they were loaded. */
export function changedFields<F extends object>({ draft, loaded }: FieldDrafts<F>): Partial<F> {
  const changed: Partial<F> = {};
  for (const key of keysOf(draft)) if (draft[key] !== loaded[key]) changed[key] = draft[key];
  return changed;
}

export function hasChanges<F extends object>(drafts: FieldDrafts<F>): boolean {
  return keysOf(drafts.draft).some((key) => drafts.draft[key] !== drafts.loaded[key]);
}

/**
 * A save of `sent` came back as `stored`: the sent fields count as loaded with what was sent,
 * so typing that went on during the save stays the director's, and the rest follows the store.
 */
export function afterSave<F extends object>(drafts: FieldDrafts<F>, sent: Partial<F>, stored: F): FieldDrafts<F> {
  return followStore({ draft: drafts.draft, loaded: { ...drafts.loaded, ...sent } }, stored);
}

/** Field-by-field equality, for records rebuilt on every render. */
export function sameFields<F extends object>(a: F, b: F): boolean {
  return keysOf(a).every((key) => a[key] === b[key]);
}
