import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { QueryClientProvider } from '@tanstack/react-query';
import { sessionStore } from '../stores/session';
import { App } from './App';
import { createQueryClient } from './queryClient';
import { HomePage, LoginPage } from './routes';
import './theme.css';

const queryClient = createQueryClient();

// Every start shows the sign-in screen (signed out) or the projects home: that page's chunk is
// in hand before the first render. A failed fetch is left to the route's own loading.
const firstPage = sessionStore.getState().user && !location.hash.startsWith('#/login') ? HomePage : LoginPage;

void firstPage
  .preload()
  .catch(() => undefined)
  .then(() => {
    createRoot(document.getElementById('root')!).render(
      <StrictMode>
        <QueryClientProvider client={queryClient}>
          <App />
        </QueryClientProvider>
      </StrictMode>,
    );
  });
