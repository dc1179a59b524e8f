// The screens the walk visits, in order: where each lives (`route`, from the walk's data:
// `project`, `episode`, `shot`, `take`), the element that shows it is there (`shows`), and the
// checks it owes (`videoPlays`, `coverShown` of checks.mjs, on the screen's own elements).
// A screen that still stands as a placeholder is found by its data-placeholder; the issue that
// builds it replaces `shows` (a selector, or a function of the walk's data giving one) and adds
// its checks here.
const section =
  (path) =>
  ({ project }) =>
    `/p/${project.id}${path}`;
// A built section: its sidebar link is the current page and the main area holds its own page.
const builtSection =
  (path) =>
  ({ project }) =>
    `body:has(a[aria-current="page"][href$="/p/${project.id}${path}"]) main > .vm-slide:not([data-placeholder])`;

export const SCREENS = [
  // Project cards, each with its cover from project_cover_video, arrive with the project home:
  // then shows: a card, checks: [coverShown(<the card's cover image>)].
  { name: 'home', route: () => '/', shows: '[aria-label="导入 .vmpkg"]', checks: [] },
  { name: 'workbench', route: section(''), shows: builtSection(''), checks: [] },
  { name: 'assets', route: section('/assets'), shows: builtSection('/assets'), checks: [] },
  { name: 'episodes', route: section('/episodes'), shows: '[data-placeholder="nav.episodes"]', checks: [] },
  // The shot board shows the shot's selected take: then checks: [videoPlays(<its video>)].
  { name: 'shots', route: section('/shots'), shows: '[data-placeholder="nav.shots"]', checks: [] },
  { name: 'editor', route: section('/editor'), shows: builtSection('/editor'), checks: [] },
  { name: 'tasks', route: section('/tasks'), shows: builtSection('/tasks'), checks: [] },
  { name: 'settings', route: () => '/settings', shows: '[data-placeholder="nav.settings"]', checks: [] },
];
