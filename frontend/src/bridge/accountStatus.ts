import type { AuthStatus } from './api/auth';

/**
 * The account as the page shows it. While the service has passing trouble (it is out of reach,
 * or the renewal of the sign-in waits for it) the native side answers signed in with the details
 * unknown: the page then shows the account as it last knew it, marked so, rather than an empty
 * account with no credits.
 */
export interface ShownAccount extends AuthStatus {
  /** The details are those of an earlier answer: the service did not give them this time. */
  asLastKnown?: true;
}

const detailsKnown = (status: AuthStatus) => status.email !== null || status.nickname !== null;

/** What to show for the answer `fresh`, given what was shown before (`last`). */
export function accountAsKnown(fresh: AuthStatus, last: ShownAccount | undefined): ShownAccount {
  if (fresh.logged_in && !detailsKnown(fresh) && last?.logged_in && detailsKnown(last)) return { ...last, asLastKnown: true };
  return fresh;
}
