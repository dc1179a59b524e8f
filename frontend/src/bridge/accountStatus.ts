import type { AuthStatus, SignIn } from './api/auth';

/**
 * The account as the page shows it. While the service has passing trouble (it is out of reach,
 * or the renewal of the sign-in waits for it) the native side answers signed in with the details
 * unknown: the page then shows the account as it last knew it, marked so, rather than an empty
 * account with no credits; but only for the sign-in those details were read for, since a sign-out
 * and sign-in made elsewhere (another tab, a command) may have put another account there.
 */
export interface ShownAccount extends AuthStatus {
  /** The details are those of an earlier answer: the service did not give them this time. */
  asLastKnown?: true;
}

const detailsKnown = (status: AuthStatus) => status.email !== null || status.nickname !== null;

/**
 * Whether two answers name one sign-in, as the native side names it: its service and account
 * written alike. An answer that names none (an unknown sign-in) is no other's.
 */
const sameSignIn = (a: SignIn | null | undefined, b: SignIn | null | undefined): boolean =>
  !!a && !!b && a.service === b.service && a.account_id === b.account_id && a.account_email === b.account_email;

/** What to show for the answer `fresh`, given what was shown before (`last`). */
export function accountAsKnown(fresh: AuthStatus, last: ShownAccount | undefined): ShownAccount {
  if (!fresh.logged_in || detailsKnown(fresh)) return fresh;
  if (last?.logged_in && detailsKnown(last) && sameSignIn(fresh.sign_in, last.sign_in)) return { ...last, asLastKnown: true };
  return fresh;
}
