import { t } from '../i18n/useT';
import { releaseKeptTexts } from '../screens/shared/keptTexts';
import { heldEditsMessage, storePending } from '../screens/shared/leaving';
import { requestConfirm } from '../stores/confirm';
import { untilInputSettles, watchInput } from './inputSettled';

interface CloseAnswer {
  /**
   * Stores what is pending once the `keys` the window handed to the page have arrived; true when
   * unsaved edits remain that the director must give up.
   */
  prepare: (keys?: number) => Promise<boolean>;
  /** Asks the director about those edits: true to close. */
  confirm: () => Promise<boolean>;
}

declare global {
  interface Window {
    __VELMORA_CLOSE__?: CloseAnswer;
  }
}

/**
 * The page's part in the page going away: the desktop window's close button calls the two
 * steps of `__VELMORA_CLOSE__` and waits for them (the first once the keys typed have
 * arrived), and a page that is hidden for good (reload, a closed tab) starts storing what is
 * pending, in requests that outlive it. Installed for the life of the page; returns the removal.
 */
export function installCloseAnswer(): () => void {
  window.__VELMORA_CLOSE__ = {
    prepare: async (keys) => {
      await untilInputSettles(keys);
      await storePending();
      return heldEditsMessage() !== undefined;
    },
    confirm: async () => {
      const messageKey = heldEditsMessage();
      return messageKey === undefined || requestConfirm({ message: t(messageKey), danger: true });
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
