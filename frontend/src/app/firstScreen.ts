import { sessionStore } from '../stores/session';

/** Every start shows the sign-in screen (signed out, or sent there) or the projects home. */
export const signInFirst = (): boolean => !sessionStore.getState().user || location.hash.startsWith('#/login');
