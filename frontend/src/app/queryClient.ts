import { QueryClient } from '@tanstack/react-query';

/**
 * One cache per page: one retry a second after a failed read, results fresh for 5 s. Every call
 * goes to the page's own server (loopback or the window's schemes), never across the network, so
 * none waits for the browser to say it is online: a lost Wi-Fi pauses nothing, and what reaches
 * the cloud is answered by the native side with its own network failure.
 */
export function createQueryClient(): QueryClient {
  return new QueryClient({
    defaultOptions: {
      queries: {
        networkMode: 'always',
        retry: 1,
        retryDelay: 1000,
        staleTime: 5000,
        gcTime: 5 * 60 * 1000,
        refetchOnMount: true,
        refetchOnWindowFocus: true,
        refetchOnReconnect: true,
      },
      mutations: { networkMode: 'always', retry: 0 },
    },
  });
}
