import { useContext, useEffect } from 'react';
import { UNSAFE_NavigationContext, useLocation, type Navigator, type To } from 'react-router-dom';
import { t } from '../../i18n/useT';
import { requestConfirm } from '../../stores/confirm';

const pathOf = (to: To) => (typeof to === 'string' ? to.split(/[?#]/)[0] : (to.pathname ?? ''));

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
      void requestConfirm({ message: t(messageKey), danger: true }).then((leave) => leave && go(...args));
    };
  navigator.push = asking(push);
  navigator.replace = asking(replace);
  return () => {
    navigator.push = push;
    navigator.replace = replace;
  };
}

/**
 * While `guard` holds, leaving the route through the app's own navigation (the sidebar, links,
 * back buttons) asks first with the text of `messageKey`. The router of this app has no blocking of its own, so its
 * navigator's push and replace are wrapped for as long as the guard stands.
 */
export function useLeaveGuard(guard: boolean, messageKey: string): void {
  const { navigator } = useContext(UNSAFE_NavigationContext);
  const { pathname } = useLocation();
  useEffect(() => {
    if (guard) return askBeforeLeaving(navigator, pathname, messageKey);
  }, [guard, navigator, pathname, messageKey]);
}
