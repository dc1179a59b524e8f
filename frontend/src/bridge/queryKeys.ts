import type { EstimateOptions } from './api/auth';

// Every cached command result lives under one of these keys. A key's first element names the
// cached command; invalidating a shorter key marks every key that starts with it, so the
// argument-free forms below are the prefixes that writes and the task listener invalidate.

export const queryKeys = {
  authStatus: () => ['authStatus'] as const,
  settings: () => ['settings'] as const,
  aiModels: () => ['aiModels'] as const,
  /** The settings screen's 30-day summary. */
  usage: () => ['usage'] as const,
  /** The credits page's summary over a period. */
  usageOver: (days: number) => ['usage', days] as const,
  orders: () => ['orders'] as const,
  mcpStatus: () => ['mcpStatus'] as const,

  projects: () => ['projects'] as const,
  project: (projectId: string) => ['project', projectId] as const,
  /** The update time makes a changed project fetch its cover again. */
  projectCover: (projectId: string, updatedAt: number) => ['projectCover', projectId, updatedAt] as const,
  /** A cover video's last frame, kept per stored path and project update time. */
  coverFrame: (path: string, updatedAt: number) => ['coverFrame', path, updatedAt] as const,
  /** A stored video's early frame, the face of every timeline clip cut from it. */
  clipFrame: (path: string) => ['clipFrame', path] as const,
  /** The style catalogue of the new-project dialog. */
  styles: () => ['styles'] as const,

  /** Every asset list; of one project; of one kind ("all" for every kind). */
  assets: (projectId?: string, kind?: string) =>
    projectId === undefined
      ? (['assets'] as const)
      : kind === undefined
        ? (['assets', projectId] as const)
        : (['assets', projectId, kind] as const),
  voices: () => ['voices'] as const,
  /** Every project's generated images, or one project's. */
  genLibrary: (projectId?: string) => (projectId === undefined ? (['genLibrary'] as const) : (['genLibrary', projectId] as const)),
  /** One generation task's outcome, polled while the generation dialog waits for it. */
  genTaskResult: (taskId: string) => ['genTaskResult', taskId] as const,
  /** The cost badge's estimate: equal parameters share one entry. */
  estimate: (kind: string, params: EstimateOptions = {}) => ['estimate', JSON.stringify({ kind, params })] as const,
  /** The shot editor's video estimate for a duration. */
  videoEstimate: (durationS: number) => ['estimate', 'video', durationS] as const,

  episodes: (projectId: string) => ['episodes', projectId] as const,
  /** Every shot list, or one episode's. */
  shots: (episodeId?: string) => (episodeId === undefined ? (['shots'] as const) : (['shots', episodeId] as const)),
  /** Every shot's prompt previews; a shot's; or the one for its stored picks and texts (part of the key). */
  compose: (shotId?: string, stored?: { assetIds: readonly string[]; actionPrompt: string; dialogue: string | null }) =>
    shotId === undefined
      ? (['compose'] as const)
      : stored === undefined
        ? (['compose', shotId] as const)
        : (['compose', shotId, stored.assetIds.join(','), stored.actionPrompt, stored.dialogue] as const),
  /** Every shot's takes, or one shot's. */
  takes: (shotId?: string) => (shotId === undefined ? (['takes'] as const) : (['takes', shotId] as const)),

  /**
   * Every page of the task list, or one page read `limit` rows deep. The counters share the
   * prefix: whatever makes the list stale (a new task, an action, a task event) makes them stale
   * with it.
   */
  tasks: (page?: number, limit?: number) => (page === undefined ? (['tasks'] as const) : (['tasks', page, limit] as const)),
  taskStats: () => ['tasks', 'stats'] as const,
  taskCount: () => ['tasks', 'count'] as const,

  editTimeline: (projectId: string) => ['editTimeline', projectId] as const,
};

/**
 * Everything that shows an asset as stored, of one project or of every one: the asset lists
 * (the library's cards, the editor's copy, the workbench's counts, the shot editor's picker),
 * the shot lists (they name their assets) and the prompt previews composed from them. Every
 * asset write makes these stale, so no view shows the asset as it was before.
 */
export const assetViews = (projectId?: string) => [queryKeys.assets(projectId), queryKeys.shots(), queryKeys.compose()] as const;
