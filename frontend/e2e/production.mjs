// Production data made through the app's own commands, with any `invoke(command, args)`:
// the plain-HTTP one of ipc.mjs or the desktop window's channel. Nothing is written behind
// the commands' back, so what a screen shows is what the product stored.

import { UI_MS } from './waitLimit.mjs';

const TASK_POLL_MS = 100;
const ENDED = new Set(['succeeded', 'failed', 'canceled']);

export function makeProject(invoke, input = {}) {
  return invoke('project_create', {
    input: {
      title: 'Night Train',
      genre: '悬疑',
      logline: 'A night train crosses a snowy bridge and someone is missing at dawn.',
      aspect_ratio: '9:16',
      style_prompt: 'cinematic, cold blue light',
      ...input,
    },
  });
}

export function makeEpisode(invoke, projectId, title = 'Pilot') {
  return invoke('episode_create', { projectId, title });
}

/** A shot with its action written, ready to generate; `patch` adds or replaces members. */
export async function makeShot(invoke, episodeId, patch = {}) {
  const shot = await invoke('shot_create', { episodeId });
  return invoke('shot_update', {
    id: shot.id,
    patch: { action_prompt: 'A night train crosses a snowy bridge', duration_s: 2, ...patch },
  });
}

export function makeAsset(invoke, projectId, input = {}) {
  return invoke('asset_create', {
    input: { project_id: projectId, kind: 'character', name: 'Lin', desc_prompt: 'a conductor in a grey coat', ...input },
  });
}

/** A project with one episode and one shot. */
export async function makeProduction(invoke, projectInput = {}) {
  const project = await makeProject(invoke, projectInput);
  const episode = await makeEpisode(invoke, project.id);
  const shot = await makeShot(invoke, episode.id);
  return { project, episode, shot };
}

/** Waits until the generation task has ended and returns its row. */
export async function taskEnded(invoke, taskId, { timeout = UI_MS } = {}) {
  const end = Date.now() + timeout;
  for (;;) {
    const task = (await invoke('task_list', { limit: 100, offset: 0 })).find((t) => t.id === taskId);
    if (task && ENDED.has(task.status)) return task;
    if (Date.now() > end) throw new Error(`task ${taskId} still ${task?.status ?? 'missing'} after ${timeout} ms`);
    await new Promise((r) => setTimeout(r, TASK_POLL_MS));
  }
}

/**
 * Generates the shot's video through the stand-in (the account must be signed in with
 * enough credits) and returns the stored take, now the shot's selected take.
 */
export async function generateTake(invoke, shotId, options) {
  const taskId = await invoke('shot_generate', { shotId });
  const task = await taskEnded(invoke, taskId, options);
  if (task.status !== 'succeeded') throw new Error(`generation ${task.status}: ${task.error_code} ${task.error_msg}`);
  const take = (await invoke('take_list', { shotId })).find((t) => t.task_id === taskId);
  if (!take) throw new Error(`task ${taskId} succeeded without a take`);
  return take;
}

/** Runs `make(i)` for i in [0, count), `parallel` at a time; resolves with the results in order. */
async function inBatches(count, parallel, make) {
  const results = new Array(count);
  let next = 0;
  const worker = async () => {
    while (next < count) {
      const i = next++;
      results[i] = await make(i);
    }
  };
  await Promise.all(Array.from({ length: Math.min(parallel, count) }, worker));
  return results;
}

/** `count` projects titled "<prefix> 1" to "<prefix> count", for lists and benchmarks. */
export function manyProjects(invoke, count, { prefix = 'Project', parallel = 8 } = {}) {
  return inBatches(count, parallel, (i) => makeProject(invoke, { title: `${prefix} ${i + 1}` }));
}

/**
 * `count` generation tasks of one shot; resolves with their ids. Where they end depends on
 * the stand-in: configureJobs({ timing: 'manual' }) first keeps them queued behind one
 * running job, and a stand-in that is gone fails them.
 */
export function manyTasks(invoke, shotId, count, { parallel = 8 } = {}) {
  return inBatches(count, parallel, () => invoke('shot_generate', { shotId }));
}
