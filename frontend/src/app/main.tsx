import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { QueryClientProvider } from '@tanstack/react-query';
import { holdsNoKey } from '../bridge/transport';
import { App } from './App';
import { signInFirst } from './firstScreen';
import { createQueryClient } from './queryClient';
import { KeylessPage } from './KeylessPage';
import { HomePage, LoginPage } from './routes';
import './theme.css';

void import('./fullFont.css');

const queryClient = createQueryClient();

// The first page's chunk is in hand before the first render. A failed fetch is left to the
// route's own loading.
const firstPage = signInFirst() ? LoginPage : HomePage;

function start() {
  createRoot(document.getElementById('root')!).render(
    <StrictMode>
      <QueryClientProvider client={queryClient}>
        <App />
      </QueryClientProvider>
    </StrictMode>,
  );
}

if (holdsNoKey()) createRoot(document.getElementById('root')!).render(<KeylessPage />);
else
  void firstPage
    .preload()
    .catch(() => undefined)
    .then(start);
