import { useStore } from 'zustand';
import { useAuthStatus } from '../../bridge/hooks';
import { useT } from '../../i18n/useT';
import { sessionStore } from '../../stores/session';
import { accountName, avatarLetter } from './accountModel';

/**
 * Who is signed in, as the home header and the project sidebar show it; 0 credits until known.
 * The name is the answer's own account's wherever it tells one, never another sign-in's.
 * Once the native side says no sign-in stands (it ended without the page's asking), the name
 * reads as signed out and no balance is shown (`credits` null).
 */
export function useAccount() {
  const t = useT();
  const status = useAuthStatus();
  const sessionName = useStore(sessionStore, (s) => s.user?.name);
  if (status.data?.logged_in === false) return { name: t('nav.signedOut'), letter: '?', credits: null };
  const name = accountName(status.data?.nickname, status.data?.email || status.data?.sign_in?.account_email, sessionName);
  return { name, letter: avatarLetter(name), credits: status.data?.credits ?? 0 };
}
