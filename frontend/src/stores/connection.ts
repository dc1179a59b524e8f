import { create } from 'zustand';

/**
 * Why the served page cannot reach its program: the server was restarted (the page's session is
 * unknown to it), the server still runs but refuses the browser's session (another program
 * replaced its cookie), this origin holds no key the server takes, or nothing answers at all.
 * Each is the code of the failures it causes and names its text under "errors.".
 */
export type ConnectionLoss = 'E_SESSION_ENDED' | 'E_SESSION_REFUSED' | 'E_NO_PAGE_KEY' | 'E_SERVER_UNREACHABLE';

interface ConnectionState {
  /** The loss the page last met; null while calls are answered. */
  loss: ConnectionLoss | null;
}

/** One notice over every screen tells the loss; the screens keep what they show and hold. */
export const connectionStore = create<ConnectionState>(() => ({ loss: null }));

export const connectionLost = (loss: ConnectionLoss): void => connectionStore.setState({ loss });

export const connectionAnswered = (): void => {
  if (connectionStore.getState().loss !== null) connectionStore.setState({ loss: null });
};
