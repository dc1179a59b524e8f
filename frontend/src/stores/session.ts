import { createStore } from 'zustand/vanilla';
import { createJSONStorage, persist } from 'zustand/middleware';

export interface SessionUser {
  name: string;
}

interface SessionState {
  user: SessionUser | null;
  setCloudUser: (name: string) => void;
  logout: () => void;
}

export const SESSION_KEY = 'vm.session';
const SESSION_VERSION = 1;

/**
 * Before version 1 a "guest" could be stored as a user; a guest is not signed in, so it
 * becomes no user. Every other stored state is kept as it is.
 */
export function migrateSession(persisted: unknown): unknown {
  const state = persisted as { user?: { guest?: unknown } | null } | null;
  if (state && typeof state === 'object' && state.user && state.user.guest) {
    return { ...state, user: null };
  }
  return persisted;
}

// A plain store (components read it through useStore): the page's start script reads it without React.
export const sessionStore = createStore<SessionState>()(
  persist(
    (set) => ({
      user: null,
      setCloudUser: (name) => set({ user: { name } }),
      logout: () => set({ user: null }),
    }),
    {
      name: SESSION_KEY,
      version: SESSION_VERSION,
      storage: createJSONStorage(() => localStorage),
      partialize: (state) => ({ user: state.user }),
      migrate: (persisted) => migrateSession(persisted) as SessionState,
    },
  ),
);
