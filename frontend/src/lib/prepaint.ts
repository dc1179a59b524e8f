/**
 * The first screen painted by the page itself: the built page holds the sign-in screen in every
 * language, hidden, and the start script shows the user's one before the program's script has
 * arrived. The program's own screen takes its place once it has rendered.
 */

/** The element id, also for the build that writes the page. */
export const PREPAINT_ID = 'prepaint';

/** The element of the pre-painted screens (one child per language, marked `data-lang`). */
const prepaint = (): HTMLElement | null => (typeof document === 'undefined' ? null : document.getElementById(PREPAINT_ID));

/** Shows the screen of `lang` alone and returns it; null (and nothing shown) when the page has none in that language. */
export function showPrepaint(lang: string): HTMLElement | null {
  const holder = prepaint();
  const screen = [...(holder?.children ?? [])].find((child) => child instanceof HTMLElement && child.dataset.lang === lang);
  if (!holder || !(screen instanceof HTMLElement)) {
    removePrepaint();
    return null;
  }
  holder.replaceChildren(screen);
  holder.hidden = false;
  return screen;
}

/** The pre-painted screen on show, or null. */
export function shownPrepaint(): HTMLElement | null {
  const holder = prepaint();
  return holder && !holder.hidden && holder.firstElementChild instanceof HTMLElement ? holder.firstElementChild : null;
}

/** Removes the pre-painted screens; false when they were already gone. */
export function removePrepaint(): boolean {
  const holder = prepaint();
  holder?.remove();
  return holder !== null;
}
