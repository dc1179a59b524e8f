/** The name the account goes by: the cloud nickname, else the name stored at sign-in, else nothing. */
export function accountName(nickname: string | null | undefined, sessionName: string | null | undefined): string {
  return nickname || sessionName || '';
}

/** The avatar's letter: the first character of the name, upper-cased, else "?". */
export function avatarLetter(name: string): string {
  const first = [...name][0];
  return first ? first.toUpperCase() : '?';
}
