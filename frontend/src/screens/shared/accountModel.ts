/** The name an e-mail address gives: what comes before its first "@". */
export const emailName = (email: string): string => email.split('@')[0];

/**
 * The name the account goes by: the cloud nickname, else the name its e-mail gives (as the service
 * reports it, else as signed in with), else the name stored at sign-in, else nothing. The stored
 * name is this page's own sign-in's, which another sign-in made elsewhere may have replaced.
 */
export function accountName(
  nickname: string | null | undefined,
  email: string | null | undefined,
  sessionName: string | null | undefined,
): string {
  return nickname || (email ? emailName(email) : '') || sessionName || '';
}

/** The avatar's letter: the first character of the name, upper-cased, else "?". */
export function avatarLetter(name: string): string {
  const first = [...name][0];
  return first ? first.toUpperCase() : '?';
}
