import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { renderToStaticMarkup } from 'react-dom/server';
import { MemoryRouter } from 'react-router-dom';
import { languageStore } from '../../i18n/language';
import { tables } from '../../i18n/translate';
import LoginPage from '../../screens/login';

/** The sign-in screen as markup, by language: the build writes it into the page to be painted before the program runs. */
export function signInMarkup(): Record<string, string> {
  return Object.fromEntries(
    Object.keys(tables).map((lang) => {
      // A server render reads each store's initial state: the language's is the one a start in it would have.
      languageStore.getInitialState = () => ({ lang });
      const page = (
        <QueryClientProvider client={new QueryClient()}>
          <MemoryRouter>
            <LoginPage />
          </MemoryRouter>
        </QueryClientProvider>
      );
      return [lang, renderToStaticMarkup(page)];
    }),
  );
}
