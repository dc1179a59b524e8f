import { REPEAT_MS } from './onceCommands';

export type Outcome = 'success' | 'error';

interface Action {
  key: string;
  startedAt: number;
  told: Set<Outcome>;
}

function argumentsKey(args: readonly unknown[]): string | undefined {
  try {
    return JSON.stringify(args);
  } catch {
    return undefined;
  }
}

/**
 * The runs of one command hook, grouped into the actions the director meant: a run with the
 * same arguments as one started a moment before is the second press of one wish (a double
 * click, Enter twice), which may even get the first run's own answer. An action tells each
 * outcome once.
 */
export class ActionRuns<A extends readonly unknown[]> {
  private last: Action | undefined;
  private readonly actionOf = new WeakMap<A, Action>();

  started(args: A): void {
    const key = argumentsKey(args);
    const now = performance.now();
    const last = this.last;
    const same = key !== undefined && last !== undefined && last.key === key && now - last.startedAt < REPEAT_MS;
    const action = same ? { ...last, startedAt: now } : { key: key ?? '', startedAt: now, told: new Set<Outcome>() };
    this.last = action;
    this.actionOf.set(args, action);
  }

  /** Whether the run started with `args` is the first of its action to tell this outcome. */
  tells(args: A, outcome: Outcome): boolean {
    const action = this.actionOf.get(args);
    if (!action) return true;
    if (action.told.has(outcome)) return false;
    action.told.add(outcome);
    return true;
  }
}
