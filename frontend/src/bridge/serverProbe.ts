import { pause } from '../lib/pause';
import { connectionStore } from '../stores/connection';

/** How often a server out of reach is asked again: the page finds it answering within this of its return. */
const PROBE_MS = 300;

/**
 * While nothing answers, asks the server again and again with `ask` (a light call whose answer
 * ends the loss), instead of waiting for the event stream's own reconnection, which the browser
 * spaces by seconds, or for the director's next call: the notice goes, and the writes held for
 * the server are sent, as soon as it answers.
 */
export function probeWhileUnreachable(ask: () => Promise<unknown>): void {
  let probing = false;
  connectionStore.subscribe(({ loss }) => {
    if (loss !== 'E_SERVER_UNREACHABLE' || probing) return;
    probing = true;
    void (async () => {
      while (connectionStore.getState().loss === 'E_SERVER_UNREACHABLE') {
        await pause(PROBE_MS);
        await ask().catch(() => undefined);
      }
      probing = false;
    })();
  });
}
