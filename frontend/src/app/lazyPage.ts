import { createElement, lazy, type ComponentType } from 'react';

export interface LazyPage<P extends object = object> {
  (props: P): ReturnType<typeof createElement>;
  /** Fetches the page's chunk; once it has arrived the page renders without suspending. */
  preload: () => Promise<unknown>;
}

/**
 * A route page in its own chunk. Suspending on the very first render would make React hold the
 * revealed page back for its fallback throttle, so the first page is preloaded before rendering.
 */
export function lazyPage<P extends object = object>(load: () => Promise<{ default: ComponentType<P> }>): LazyPage<P> {
  let loaded: ComponentType<P> | undefined;
  let pending: Promise<{ default: ComponentType<P> }> | undefined;
  const fetchPage = () =>
    (pending ??= load().then((module) => {
      loaded = module.default;
      return module;
    }));
  const Suspending = lazy(fetchPage);
  const Page = (props: P) => createElement((loaded ?? Suspending) as ComponentType<P>, props);
  Page.preload = fetchPage;
  return Page;
}
