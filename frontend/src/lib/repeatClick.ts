/**
 * The second or a later click of a double (or triple) click. A button that makes something
 * ignores it: a person who double-clicks it means one, and a busy state does not cover this,
 * since the first click's work may be done before the second click lands. Keys (detail 0) count.
 */
export const isRepeatClick = (event: { detail: number }): boolean => event.detail > 1;
