import type { ReactElement } from 'react';
import { QueryClientProvider } from '@tanstack/react-query';
import { render } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { HashRouter } from 'react-router-dom';
import { App } from '../../src/app/App';
import { QuestionLayer, ToastLayer } from '../../src/app/Overlays';
import { createQueryClient } from '../../src/app/queryClient';
import { languageStore } from '../../src/i18n/language';
import { confirmStore } from '../../src/stores/confirm';
import { connectionStore } from '../../src/stores/connection';
import { renderStore } from '../../src/stores/render';
import { sessionStore } from '../../src/stores/session';
import { textChoiceStore } from '../../src/stores/textChoice';
import { toastStore } from '../../src/stores/toast';
import { installFakeNative, type Answers } from './fakeNative';

export { cutOff, fail, sessionUnknown } from './fakeNative';

export interface RenderAppOptions {
  /** Where the page opens, such as "/login" or "/p/p1/tasks". */
  route?: string;
  /** A piece to show alone (with the router, the toaster and the confirmation dialog) instead of the routes. */
  element?: ReactElement;
  /** Command name (or "__shell/<facility>") → result, `fail(...)`, or a function of the arguments. */
  answers?: Answers;
  /** The stored user's name; null for a signed-out page. */
  signedInAs?: string | null;
  lang?: 'zh-CN' | 'en-US';
}

/**
 * The whole app as the page runs it, over a fake native side: a fresh query cache, the given
 * route, stores as at a fresh start. Unanswered commands fail as unknown commands do.
 */
export function renderApp({ route = '/', element, answers = {}, signedInAs = 'tester', lang = 'zh-CN' }: RenderAppOptions) {
  const native = installFakeNative(answers);
  toastStore.setState({ toasts: [] });
  confirmStore.setState({ open: false, options: null });
  connectionStore.setState({ loss: null });
  textChoiceStore.setState({ asked: [] });
  renderStore.setState({ run: null, watching: null });
  sessionStore.setState({ user: signedInAs === null ? null : { name: signedInAs } });
  languageStore.setState({ lang });
  // Pushed, not assigned: an assigned hash queues a history move that could reach the next
  // screen late, where a screen guarding its edits would take it for the director leaving.
  window.history.pushState(null, '', `#${route}`);
  const client = createQueryClient();
  const view = render(
    <QueryClientProvider client={client}>
      {element ? (
        <HashRouter>
          {element}
          <ToastLayer />
          <QuestionLayer />
        </HashRouter>
      ) : (
        <App />
      )}
    </QueryClientProvider>,
  );
  return { ...view, ...native, client, user: userEvent.setup() };
}
