import { useContext, useEffect } from 'react';
import { UNSAFE_NavigationContext, useLocation, type Navigator, type To } from 'react-router-dom';
import { t } from '../../i18n/useT';
import { requestConfirm } from '../../stores/confirm';
import { holdEdits } from './leaving';

const pathOf = (to: To) => (typeof to === 'string' ? to.split(/[?#]/)[0] : (to.pathname ?? ''));

const askToLeave = (messageKey: string) => requestConfirm({ message: t(messageKey), danger: true });

/** Makes the navigator ask before it leaves `pathname`; returns the function that undoes it. */
function askBeforeLeaving(navigator: Navigator, pathname: string, messageKey: string): () => void {
  const { push, replace } = navigator;
  const asking =
    (go: typeof push) =>
    (...args: Parameters<typeof push>) => {
      if (pathOf(args[0]) === pathname) {
        go(...args);
        return;
      }
      void askToLeave(messageKey).then((leave) => leave && go(...args));
    };
  navigator.push = asking(push);
  navigator.replace = asking(replace);
  return () => {
    navigator.push = push;
    navigator.replace = replace;
  };
}

/**
 * Makes the browser's own ways out ask too: Back, Forward, a mouse's back button and a changed
 * address move the history before anyone is asked, so the entry the director was on is put
 * back before the router sees the move (this listener runs first, in the capture phase), and
 * the move is made again only if they choose to leave. Reload and closing the tab get the
 * browser's own question.
 */
function askBeforeHistoryMoves(messageKey: string): () => void {
  const here = { state: window.history.state as unknown, url: window.location.href };
  let letThrough = false;
  const onPop = (e: PopStateEvent) => {
    if (letThrough) {
      letThrough = false;
      return;
    }
    e.stopImmediatePropagation();
    window.history.pushState(here.state, '', here.url);
    void askToLeave(messageKey).then((leave) => {
      if (!leave) return;
      letThrough = true;
      window.history.back();
    });
  };
  const onBeforeUnload = (e: BeforeUnloadEvent) => {
    e.preventDefault();
    // Older engines ask only when a return value is set.
    e.returnValue = '';
  };
  window.addEventListener('popstate', onPop, { capture: true });
  window.addEventListener('beforeunload', onBeforeUnload);
  return () => {
    window.removeEventListener('popstate', onPop, { capture: true });
    window.removeEventListener('beforeunload', onBeforeUnload);
  };
}

/**
 * While `guard` holds, every way out of the route asks first with the text of `messageKey`:
 * the app's own navigation (the sidebar, links, back buttons), the browser's history moves,
 * reload, and the desktop window's close button. The router of this app has no blocking of its
 * own, so its navigator's push and replace are wrapped for as long as the guard stands.
 */
export function useLeaveGuard(guard: boolean, messageKey: string): void {
  const { navigator } = useContext(UNSAFE_NavigationContext);
  const { pathname, key } = useLocation();
  useEffect(() => {
    if (!guard) return;
    const undo = [askBeforeLeaving(navigator, pathname, messageKey), askBeforeHistoryMoves(messageKey), holdEdits(messageKey)];
    return () => undo.forEach((step) => step());
  }, [guard, navigator, pathname, key, messageKey]);
}
