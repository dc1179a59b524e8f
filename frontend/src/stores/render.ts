import { create } from 'zustand';

// The one timeline render at a time, kept outside the editor: the render goes on when the
// director leaves the editor or switches project, and its end is told wherever they are.

export interface RenderRun {
  projectId: string;
  destPath: string;
  /** Percentage done, 0 to 100. */
  progress: number;
  /** The file is written; the end waits to be seen. */
  done: boolean;
  /** The native side's id of the run; null until the page hears of it. */
  runId: string | null;
  /**
   * Started by another page, or by this one before a reload: its end comes from what the native
   * side tells of it, not from a call of this page.
   */
  adopted: boolean;
}

interface RenderState {
  run: RenderRun | null;
  /** The project whose editor is open: that editor tells the end of its project's render itself. */
  watching: string | null;
}

export const renderStore = create<RenderState>(() => ({ run: null, watching: null }));

const { setState } = renderStore;

// The runs whose end this tab has told, so that a reload does not tell it again.
const TOLD_KEY = 'vm.renders.told';
const TOLD_KEPT = 20;

function toldRuns(): string[] {
  try {
    const told: unknown = JSON.parse(sessionStorage.getItem(TOLD_KEY) ?? '[]');
    return Array.isArray(told) ? told.filter((id): id is string => typeof id === 'string') : [];
  } catch {
    return [];
  }
}

/** Whether this tab has told the end of the run. */
export const wasTold = (runId: string): boolean => toldRuns().includes(runId);

function markTold(runId: string | null): void {
  if (runId === null || wasTold(runId)) return;
  sessionStorage.setItem(TOLD_KEY, JSON.stringify([...toldRuns(), runId].slice(-TOLD_KEPT)));
}

export const renderStarted = (projectId: string, destPath: string): void =>
  setState({ run: { projectId, destPath, progress: 0, done: false, runId: null, adopted: false } });

/** Follows a render the page did not start. */
export const renderAdopted = (projectId: string, destPath: string, runId: string, progress: number): void =>
  setState({ run: { projectId, destPath, progress, done: false, runId, adopted: true } });

/** The run's progress as heard; it never goes back. */
export const renderProgressed = (runId: string, progress: number): void =>
  setState((s) => (s.run && !s.run.done ? { run: { ...s.run, runId, progress: Math.max(s.run.progress, progress) } } : s));

export const renderFinished = (): void => setState((s) => (s.run ? { run: { ...s.run, progress: 100, done: true } } : s));

/** The render failed (its failure is told where it is reported), or its end has been seen. */
export const renderCleared = (): void => {
  markTold(renderStore.getState().run?.runId ?? null);
  setState({ run: null });
};

/**
 * The page stops following the render without having seen its end (the call's answer was lost,
 * not the render): a page loaded later still finds it and tells its end.
 */
export const renderDropped = (): void => setState({ run: null });

/** Marks the project's editor open; returns the function that marks it closed. */
export function watchRenders(projectId: string): () => void {
  setState({ watching: projectId });
  return () => setState((s) => (s.watching === projectId ? { watching: null } : s));
}

/** The finished render that no open editor tells: it is told over whatever screen shows. */
export const unwatchedEnd = (s: RenderState): RenderRun | null => (s.run?.done && s.run.projectId !== s.watching ? s.run : null);
