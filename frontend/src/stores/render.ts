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
}

interface RenderState {
  run: RenderRun | null;
  /** The project whose editor is open: that editor tells the end of its project's render itself. */
  watching: string | null;
}

export const renderStore = create<RenderState>(() => ({ run: null, watching: null }));

const { setState } = renderStore;

export const renderStarted = (projectId: string, destPath: string): void =>
  setState({ run: { projectId, destPath, progress: 0, done: false } });

export const renderProgressed = (progress: number): void => setState((s) => (s.run && !s.run.done ? { run: { ...s.run, progress } } : s));

export const renderFinished = (): void => setState((s) => (s.run ? { run: { ...s.run, progress: 100, done: true } } : s));

/** The render failed (its failure is told where it is reported), or its end has been seen. */
export const renderCleared = (): void => setState({ run: null });

/** Marks the project's editor open; returns the function that marks it closed. */
export function watchRenders(projectId: string): () => void {
  setState({ watching: projectId });
  return () => setState((s) => (s.watching === projectId ? { watching: null } : s));
}

/** The finished render that no open editor tells: it is told over whatever screen shows. */
export const unwatchedEnd = (s: RenderState): RenderRun | null => (s.run?.done && s.run.projectId !== s.watching ? s.run : null);
