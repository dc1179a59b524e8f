/**
 * What every way out of the page consults (a route change, Back, reload, the window's close
 * button): the edits that are stored on their way out, and the unsaved ones that only the
 * director can give up, each with the question that names them. Edits stored on the way out
 * are also stored before any command that reads them, so one registry serves both.
 */
import { storeBeforeReads, storeUnstored } from '../../bridge/pendingWrites';

const heldEdits = new Set<{ messageKey: string }>();

/** Registers what stores a screen's pending edits when the page goes; returns the removal. */
export const storeOnLeaving = storeBeforeReads;

/** Stores every screen's pending edits; resolves once each write has answered. */
export const storePending = storeUnstored;

/** Marks unsaved edits that leaving would give up; returns the removal. */
export function holdEdits(messageKey: string): () => void {
  const held = { messageKey };
  heldEdits.add(held);
  return () => void heldEdits.delete(held);
}

/** The question for the edits held now, if any. */
export function heldEditsMessage(): string | undefined {
  for (const held of heldEdits) return held.messageKey;
  return undefined;
}

const givingUp = new Set<() => void>();

/**
 * Registers what gives up an editor's unsaved typing when the director, asked whether to leave
 * and lose it, chose to leave: nothing of it may come back later. Returns the removal.
 */
export function whenEditsGivenUp(giveUp: () => void): () => void {
  givingUp.add(giveUp);
  return () => void givingUp.delete(giveUp);
}

/** The director chose to leave the held edits behind, as the question said: each editor gives its typing up. */
export function giveUpHeldEdits(): void {
  for (const giveUp of givingUp) giveUp();
}
