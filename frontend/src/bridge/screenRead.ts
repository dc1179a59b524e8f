import { asRejection, isAnswerLost } from './transport';

/**
 * The query options of a read a screen is made of (the shot board, the episode list, the task
 * list). A command's own failure, such as rows the native side cannot decode, goes to the
 * route's error state, which names the code: an empty board or list would look like lost work.
 * A failed channel has no code and is told as before; a lost connection is told by the page's
 * notice while the screen keeps what it shows and what was typed into it, and a read cut off on
 * its way is read again rather than put in the screen's place.
 */
export const screenRead = {
  throwOnError: (failure: unknown) => asRejection(failure).code !== undefined && !isAnswerLost(failure),
} as const;
