/**
 * Shot texts on their way to the store, kept in the tab's session storage until the store has
 * taken them: a text the store refused, or one whose write the page's unloading cut off, shows
 * again in its field when the shot is opened next in this tab, reloads included.
 */
const keyOf = (shotId: string, field: string) => `vm.unstored.${shotId}.${field}`;

export function unstoredText(shotId: string, field: string): string | null {
  try {
    return sessionStorage.getItem(keyOf(shotId, field));
  } catch {
    return null;
  }
}

export function keepUnstored(shotId: string, field: string, text: string): void {
  try {
    sessionStorage.setItem(keyOf(shotId, field), text);
  } catch {
    // A full or blocked storage keeps nothing; the field still holds the text while it is open.
  }
}

export function forgetUnstored(shotId: string, field: string): void {
  try {
    sessionStorage.removeItem(keyOf(shotId, field));
  } catch {
    // Nothing was kept.
  }
}
