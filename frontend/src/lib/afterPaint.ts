/**
 * Resolves once the browser has painted the current state: a busy mark set just before heavy
 * work on the page's thread (decoding, encoding a large image) is seen before that work starts.
 */
export const afterPaint = () => new Promise<void>((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
