// The screens the walk visits, in order: where each lives (`route`, from the walk's data:
// `project`, `episode`, `shot`, `take`), the element that shows it is there (`shows`), and the
// checks it owes (`videoPlays`, `coverShown` of checks.mjs, on the screen's own elements).
// A screen that still stands as a placeholder is found by its data-placeholder; the issue that
// builds it replaces `shows` (a selector, or a function of the walk's data giving one) and adds
// its checks here. A screen reached by a click on the page (a tab) names that element in `click`.
import { coverShown, previewPlays, videoPlays } from './checks.mjs';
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

const settingsTab = (n) => `[role="tablist"] > [role="tab"]:nth-child(${n})`;

export const SCREENS = [
  { name: 'workbench', route: section(''), shows: builtSection(''), checks: [] },
  // A character's reference image cropped and cut out in the image editor.
  { name: 'assets', route: section('/assets'), shows: builtSection('/assets'), checks: [cropAndCutout()] },
  // The walk's episode, chosen first, open in the script editor.
  { name: 'episodes', route: section('/episodes'), shows: (data) => `${builtSection('/episodes')(data)} [data-episode-editor] textarea`, checks: [] },
  // The shot board opens the walk's episode on its first shot, whose take plays in the editor.
  {
    name: 'shots',
    route: ({ project, episode }) => `/p/${project.id}/shots?ep=${episode.id}`,
    shows: (data) => `${builtSection('/shots')(data)} [data-take] video`,
    checks: [videoPlays('[data-take] video')],
  },
  // The walk's take lies on the project's timeline (auto-imported): its preview plays it.
  { name: 'editor', route: section('/editor'), shows: '[data-testid="preview"] video[src]', checks: [previewPlays()] },
  // The generated take's task, a row of the list, inside the project frame.
  { name: 'tasks', route: section('/tasks'), shows: 'main ul > li time', checks: [] },
  // Each tab of the account centre, opened by its tab button (`click`): the balance, the cloud's
  // model list, the MCP panel.
  { name: 'settings', route: () => '/settings', click: settingsTab(1), shows: '[data-settings-tab="account"] [data-credits]', checks: [] },
  { name: 'settings-ai', route: () => '/settings', click: settingsTab(2), shows: '[data-settings-tab="ai"] [title="vid-std"]', checks: [] },
  { name: 'settings-other', route: () => '/settings', click: settingsTab(3), shows: '[data-settings-tab="other"] [data-mcp]', checks: [] },
  // Last, so that the home is shown anew (the walk starts on it, before its project exists): the
  // project's card, its cover the last frame of the generated take, drawn in the window.
  { name: 'home', route: () => '/', shows: 'ul > li h3', checks: [coverShown('ul > li img')] },
];
