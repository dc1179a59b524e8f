/**
 * Runs at most `size` jobs at a time; the others wait in order of arrival. A waiting job whose
 * signal aborts leaves the line without starting and rejects with the signal's reason.
 */
export function createLimiter(size: number) {
  let running = 0;
  const waiting: (() => void)[] = [];

  const release = () => {
    running -= 1;
    waiting.shift()?.();
  };

  const slot = (signal?: AbortSignal) =>
    new Promise<void>((start, reject) => {
      if (signal?.aborted) return reject(signal.reason);
      if (running < size) {
        running += 1;
        return start();
      }
      const go = () => {
        signal?.removeEventListener('abort', leave);
        running += 1;
        start();
      };
      const leave = () => {
        waiting.splice(waiting.indexOf(go), 1);
        reject(signal?.reason);
      };
      waiting.push(go);
      signal?.addEventListener('abort', leave, { once: true });
    });

  return async function run<T>(job: () => Promise<T>, signal?: AbortSignal): Promise<T> {
    await slot(signal);
    try {
      return await job();
    } finally {
      release();
    }
  };
}
