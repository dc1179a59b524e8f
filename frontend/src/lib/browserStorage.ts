/** The named storage; null where the page may not use it (or has no window: the sign-in screen pre-rendered at build time). */
function storageOf(name: 'localStorage' | 'sessionStorage'): Storage | null {
  try {
    return typeof window === 'undefined' ? null : window[name];
  } catch {
    return null;
  }
}

/** The origin's storage, shared by its tabs. */
export const originStorage = () => storageOf('localStorage');

/** This tab's own storage: it outlives a reload and an address followed in the tab, never the tab. */
export const tabStorage = () => storageOf('sessionStorage');
