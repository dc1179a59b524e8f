import { useStore } from 'zustand';
import { useAuthStatus } from '../../bridge/hooks';
import { sessionStore } from '../../stores/session';
import { accountName, avatarLetter } from './accountModel';

/** Who is signed in, as the home header and the project sidebar show it; 0 credits until known. */
export function useAccount() {
  const status = useAuthStatus();
  const sessionName = useStore(sessionStore, (s) => s.user?.name);
  const name = accountName(status.data?.nickname, sessionName);
  return { name, letter: avatarLetter(name), credits: status.data?.credits ?? 0 };
}
