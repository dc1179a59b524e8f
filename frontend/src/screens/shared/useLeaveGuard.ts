import { useContext, useEffect, useLayoutEffect, useRef } from 'react';
import { UNSAFE_NavigationContext, useLocation, type Navigator, type To } from 'react-router-dom';
import { t } from '../../i18n/useT';
import { confirmStore, requestConfirm } from '../../stores/confirm';
import { holdEdits } from './leaving';

const pathOf = (to: To) => (typeof to === 'string' ? to.split(/[?#]/)[0] : (to.pathname ?? ''));

/** Settles once the edits a guard stood for are held no more (stored, or their screen gone): a question put for them then has no reason left. */
interface HeldEdits {
  released: Promise<void>;
}

/**
 * Asks whether to leave the held edits behind. A save answered just after the director moved (a
 * question of two texts answered, then a link followed at once) takes the question's reason away:
 * it is then taken back and the move made.
 */
function askToLeave(messageKey: string, { released }: HeldEdits): Promise<boolean> {
  const question = { message: t(messageKey), danger: true };
  const answer = requestConfirm(question);
  const withdrawn = released.then(() => {
    const { options, respond } = confirmStore.getState();
    if (options === question) respond(true);
    return true;
  });
  return Promise.race([answer, withdrawn]);
}

/** Makes the navigator ask before it leaves `pathname`; returns the function that undoes it. */
function askBeforeLeaving(navigator: Navigator, pathname: string, messageKey: string, edits: HeldEdits): () => void {
  const { push, replace } = navigator;
  const asking =
    (go: typeof push) =>
    (...args: Parameters<typeof push>) => {
      if (pathOf(args[0]) === pathname) {
        go(...args);
        return;
      }
      void askToLeave(messageKey, edits).then((leave) => leave && go(...args));
    };
  navigator.push = asking(push);
  navigator.replace = asking(replace);
  return () => {
    navigator.push = push;
    navigator.replace = replace;
  };
}

/** What a history move meets before the router hears it, while a screen holds unsaved edits. */
let beforeRouter: ((e: PopStateEvent) => void) | undefined;

/**
 * Listens for history moves ahead of the router. The window is the target of a history move, and
 * there Chromium runs its listeners in the order they were added, capture or not: a listener added
 * by a screen, after the router mounted, came too late to stop it, and the screen was left while
 * the address was put back. So one listener is added before the router mounts, and the screen's
 * guard goes through it.
 */
export function listenBeforeRouter(target: Window = window): () => void {
  const hear = (e: PopStateEvent) => beforeRouter?.(e);
  target.addEventListener('popstate', hear, { capture: true });
  return () => target.removeEventListener('popstate', hear, { capture: true });
}

/**
 * Makes the browser's own ways out ask too: Back, Forward, a mouse's back button and a changed
 * address move the history before anyone is asked, so the entry the director was on is put
 * back before the router sees the move, and the move is made again only if they choose to
 * leave. Reload and closing the tab get the browser's own question.
 */
function askBeforeHistoryMoves(messageKey: string, edits: HeldEdits): () => void {
  const here = { state: window.history.state as unknown, url: window.location.href, length: window.history.length };
  let letThrough = false;
  /** Set while the step back onto the director's entry is on its way: called as it lands. */
  let returning: (() => void) | undefined;
  /** The guard's end, put off while a step back is on its way. */
  let ending: (() => void) | undefined;
  // How the browser says the latest move was made, where it says so: "push" for a typed address.
  let moveType: string | undefined;
  const navigation = (window as { navigation?: EventTarget }).navigation;
  const onNavigate = (e: Event) => {
    moveType = (e as Event & { navigationType?: string }).navigationType;
  };
  navigation?.addEventListener('navigate', onNavigate);
  const onPop = (e: PopStateEvent) => {
    const type = moveType;
    moveType = undefined;
    // The step back onto the director's entry comes first, even when the answer came before it.
    if (returning) {
      const landed = returning;
      returning = undefined;
      e.stopImmediatePropagation();
      landed();
      ending?.();
      return;
    }
    if (letThrough) {
      letThrough = false;
      return;
    }
    e.stopImmediatePropagation();
    // A typed address adds its entry after the director's: stepping back onto the director's own
    // entry keeps Back pointing where it did, and leaves the abandoned address ahead. Back and
    // Forward land on an entry that was there: the director's is put back on top of it.
    const added = type === 'push' || window.history.length > here.length;
    // The move is made again only once the step back has landed: Chromium takes a step forward
    // asked for before it as one from the abandoned entry, where there is none, and the move is lost.
    let steppedBack = Promise.resolve();
    if (added) {
      steppedBack = new Promise<void>((resolve) => (returning = resolve));
      window.history.back();
    } else {
      window.history.pushState(here.state, '', here.url);
      here.length = window.history.length;
    }
    void Promise.all([askToLeave(messageKey, edits), steppedBack]).then(([leave]) => {
      if (!leave) return;
      letThrough = true;
      if (added) window.history.forward();
      else window.history.back();
    });
  };
  const onBeforeUnload = (e: BeforeUnloadEvent) => {
    e.preventDefault();
    // Older engines ask only when a return value is set.
    e.returnValue = '';
  };
  beforeRouter = onPop;
  window.addEventListener('beforeunload', onBeforeUnload);
  return () => {
    window.removeEventListener('beforeunload', onBeforeUnload);
    navigation?.removeEventListener('navigate', onNavigate);
    // Edits stored while the step back is on its way: it is still met here, and the move then made.
    ending = () => {
      if (beforeRouter === onPop) beforeRouter = undefined;
    };
    if (!returning) ending();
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
  // The edits held, from the guard's rise until it falls or its screen goes: a question put
  // meanwhile lives no longer than they do.
  const edits = useRef<HeldEdits>({ released: new Promise<void>(() => {}) });
  useLayoutEffect(() => {
    if (!guard) return;
    let release = () => {};
    edits.current = { released: new Promise<void>((resolve) => (release = resolve)) };
    return () => release();
  }, [guard]);
  useEffect(() => {
    if (!guard) return;
    const undo = [
      askBeforeLeaving(navigator, pathname, messageKey, edits.current),
      askBeforeHistoryMoves(messageKey, edits.current),
      holdEdits(messageKey),
    ];
    return () => undo.forEach((step) => step());
  }, [guard, navigator, pathname, key, messageKey]);
}
