import type { RenderStatus } from '../bridge/api/edit';
import { textsStored } from '../bridge/pendingWrites';
import { t } from '../i18n/useT';
import { releaseKeptTexts } from '../screens/shared/keptTexts';
import { giveUpHeldEdits, heldEditsMessage, storePending } from '../screens/shared/leaving';
import { requestConfirm } from '../stores/confirm';
import { textChoiceStore } from '../stores/textChoice';
import { askQuitUnstored, askStopRender } from './closeQuestions';
import { untilInputSettles, watchInput } from './inputSettled';

interface CloseAnswer {
  /**
   * Stores what is pending once the `keys` the window handed to the page have arrived; true when
   * the director must be asked before the window closes: unsaved edits only they can give up,
   * typing that could not be stored, or a video being exported (`rendering`, as the window knows).
   */
  prepare: (keys?: number, rendering?: boolean) => Promise<boolean>;
  /** Asks the director about each of those, the `renders` running now last: true to close. */
  confirm: (renders?: RenderStatus[]) => Promise<boolean>;
}

declare global {
  interface Window {
    __VELMORA_CLOSE__?: CloseAnswer;
  }
}

/** What the editor holds while a render runs: leaving the editor does not stop it, closing the window does. */
const RENDER_HELD = 'edit.leaveRendering';

/** The question about edits held on screen, but for the render the window asks about itself. */
function heldEditsQuestion(): string | undefined {
  const key = heldEditsMessage();
  return key === RENDER_HELD ? undefined : key;
}

const questionOnScreen = () => textChoiceStore.getState().asked.length > 0;

/**
 * Stores what is pending; false when some of it could not be stored: a write was refused (a
 * text past its limit), or storing waits for a question about a text that only the director
 * can answer.
 */
async function storedForClose(): Promise<boolean> {
  if (questionOnScreen()) return false;
  let unsubscribe = () => {};
  const asked = new Promise<boolean>((resolve) => {
    unsubscribe = textChoiceStore.subscribe((state) => state.asked.length > 0 && resolve(false));
  });
  const stored = textsStored().then(
    () => true,
    () => false,
  );
  try {
    return await Promise.race([stored, asked]);
  } finally {
    unsubscribe();
  }
}

/**
 * The window quits without unloading the page: what the page does as it goes (keeping the
 * typing on screen for the next start, and letting any tab take it) runs now.
 */
const pageGoes = () => window.dispatchEvent(new Event('pagehide'));

/**
 * The page's part in the page going away: the desktop window's close button calls the two
 * steps of `__VELMORA_CLOSE__` and waits for them (the first once the keys typed have
 * arrived), and a page that is hidden for good (reload, a closed tab) starts storing what is
 * pending, in requests that outlive it. Installed for the life of the page; returns the removal.
 */
export function installCloseAnswer(): () => void {
  window.__VELMORA_CLOSE__ = {
    prepare: async (keys, rendering = false) => {
      await untilInputSettles(keys);
      const mustAsk = !(await storedForClose()) || rendering || heldEditsQuestion() !== undefined;
      if (!mustAsk) pageGoes();
      return mustAsk;
    },
    // Each question is worked out as it comes: one answered meanwhile (a text question that
    // stored the typing) may have taken its reason away.
    confirm: async (renders = []) => {
      const messageKey = heldEditsQuestion();
      if (messageKey !== undefined && !(await requestConfirm({ message: t(messageKey), danger: true }))) return false;
      if (!(await storedForClose()) && !(await askQuitUnstored(storedForClose))) return false;
      for (const render of renders) if (!(await askStopRender(render))) return false;
      // The edits the director was told would be lost are lost: none comes back at the next start.
      if (messageKey !== undefined) giveUpHeldEdits();
      pageGoes();
      return true;
    },
  };
  const onPageHide = () => {
    void storePending(true);
    // What this tab kept may come back in another tab once this one has gone.
    releaseKeptTexts();
  };
  window.addEventListener('pagehide', onPageHide);
  const unwatchInput = watchInput();
  return () => {
    unwatchInput();
    delete window.__VELMORA_CLOSE__;
    window.removeEventListener('pagehide', onPageHide);
  };
}
