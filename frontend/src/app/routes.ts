import { lazyPage } from './lazyPage';

// Every route's page is its own chunk, fetched when the route is first shown. This table feeds
// both the router (App) and the project sidebar, which gets the sections through its props.

export const LoginPage = lazyPage(() => import('../screens/login'));
export const HomePage = lazyPage(() => import('../screens/home'));
export const SettingsPage = lazyPage(() => import('../screens/settings'));
export const ProjectLayout = lazyPage(() => import('../screens/project'));

/** The sections under "/p/:projectId", in sidebar order; the empty path is the index route. */
export const projectSections = [
  { no: '01', navKey: 'nav.workbench', path: '', page: lazyPage(() => import('../screens/workbench')) },
  { no: '02', navKey: 'nav.assets', path: 'assets', page: lazyPage(() => import('../screens/assets')) },
  { no: '03', navKey: 'nav.episodes', path: 'episodes', page: lazyPage(() => import('../screens/episodes')) },
  { no: '04', navKey: 'nav.shots', path: 'shots', page: lazyPage(() => import('../screens/shots')) },
  { no: '05', navKey: 'nav.editor', path: 'editor', page: lazyPage(() => import('../screens/editor')) },
  { no: '06', navKey: 'nav.tasks', path: 'tasks', page: lazyPage(() => import('../screens/tasks')) },
] as const;
