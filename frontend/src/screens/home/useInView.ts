import { useEffect, useState, type RefCallback } from 'react';

/**
 * Whether the element is on screen or within `margin` of it. Where the page cannot tell
 * (no IntersectionObserver), everything counts as shown.
 */
export function useInView<T extends Element>(margin = '240px'): [RefCallback<T>, boolean] {
  const [node, setNode] = useState<T | null>(null);
  const [inView, setInView] = useState(typeof IntersectionObserver === 'undefined');
  useEffect(() => {
    if (!node || typeof IntersectionObserver === 'undefined') return;
    const observer = new IntersectionObserver((entries) => setInView(entries.some((e) => e.isIntersecting)), { rootMargin: margin });
    observer.observe(node);
    return () => observer.disconnect();
  }, [node, margin]);
  return [setNode, inView];
}
