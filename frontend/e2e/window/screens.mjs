// The screens the walk visits, in order: where each lives (`route`, from the walk's data:
// `project`, `episode`, `shot`, `take`), the element that shows it is there (`shows`), and the
// checks it owes (`videoPlays`, `coverShown` of checks.mjs, on the screen's own elements).
// A screen that still stands as a placeholder is found by its data-placeholder; the issue that
// builds it replaces `shows` (a selector, or a function of the walk's data giving one) and adds
// its checks here.
import { coverShown } from './checks.mjs';
import { cropAndCutout } from './imageEditing.mjs';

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
  { name: 'workbench', route: section(''), shows: builtSection(''), checks: [] },
  // A character's reference image cropped and cut out in the image editor.
  { name: 'assets', route: section('/assets'), shows: builtSection('/assets'), checks: [cropAndCutout()] },
  { name: 'episodes', route: section('/episodes'), shows: '[data-placeholder="nav.episodes"]', checks: [] },
  // The shot board shows the shot's selected take: then checks: [videoPlays(<its video>)].
  { name: 'shots', route: section('/shots'), shows: '[data-placeholder="nav.shots"]', checks: [] },
  { name: 'editor', route: section('/editor'), shows: builtSection('/editor'), checks: [] },
  // The generated take's task, a row of the list, inside the project frame.
  { name: 'tasks', route: section('/tasks'), shows: 'main ul > li time', checks: [] },
  { name: 'settings', route: () => '/settings', shows: '[data-placeholder="nav.settings"]', checks: [] },
  // Last, so that the home is shown anew (the walk starts on it, before its project exists): the
  // project's card, its cover the last frame of the generated take, drawn in the window.
  { name: 'home', route: () => '/', shows: 'ul > li h3', checks: [coverShown('ul > li img')] },
];
