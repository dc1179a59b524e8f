import type { LazyPage } from '../../src/app/lazyPage';
import { HomePage, LoginPage, ProjectLayout, projectSections, SettingsPage } from '../../src/app/routes';

/** What is loaded of a page: its chunk. */
type Loadable = Pick<LazyPage, 'preload'>;

const TOP_PAGES: Record<string, Loadable> = { '/login': LoginPage, '/settings': SettingsPage };

/** The route pages `route` shows: a project's frame and its section, or one page of its own. */
function pagesOf(route: string): Loadable[] {
  const path = route.split('?')[0];
  const section = /^\/p\/[^/]+\/?(.*)$/.exec(path)?.[1];
  if (section === undefined) return [TOP_PAGES[path] ?? HomePage];
  const page = projectSections.find((candidate) => candidate.path === section)?.page;
  if (!page) throw new Error(`no project section is at ${route}`);
  return [ProjectLayout, page];
}

/**
 * Loads the pages of `routes` (as a test opens or reaches them) from a file's `beforeAll`: a
 * page's first load is slow on a busy machine, and belongs to no test's clock nor to any wait in
 * it. A preloaded page also renders without suspending.
 */
export const preloadPages = (...routes: string[]) => Promise.all(routes.flatMap(pagesOf).map((page) => page.preload()));
