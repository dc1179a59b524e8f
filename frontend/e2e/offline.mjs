// The machines here have no internet, and the product must behave well without it: the
// browser sends every request for a host beyond this machine to a proxy address where
// nothing listens, so it fails at once, IP literals included. Chromium never proxies
// loopback (127.0.0.1, localhost, *.localhost, [::1]), so the app and the stand-in answer as
// usual and nothing is slowed down. Routes a test adds (page.route) still answer first.

export const OFFLINE_FLAGS = ['--proxy-server=http://127.0.0.1:9'];

const LOOPBACK = new Set(['127.0.0.1', 'localhost', '[::1]']);

export function isLoopback(url) {
  const { protocol, hostname } = new URL(url);
  if (protocol === 'data:' || protocol === 'blob:') return true;
  return LOOPBACK.has(hostname) || hostname.endsWith('.localhost');
}

/** The URLs beyond this machine that the context's pages tried to reach, in order. */
export function watchBlocked(context) {
  const blocked = [];
  context.on('requestfailed', (request) => {
    if (!isLoopback(request.url())) blocked.push(request.url());
  });
  return blocked;
}
