// "Remember me" keeps the e-mail only: a password never sits in local storage.
const LOGIN_KEY = 'vm.login';

export interface RememberedLogin {
  email: string;
}

/** The remembered e-mail, or null; a record left with a password by older builds is scrubbed. */
export function readRememberedLogin(): RememberedLogin | null {
  let record: unknown;
  try {
    const text = localStorage.getItem(LOGIN_KEY);
    if (text === null) return null;
    record = JSON.parse(text);
  } catch {
    return null;
  }
  if (record === null || typeof record !== 'object') return null;
  const email = typeof (record as { email?: unknown }).email === 'string' ? (record as { email: string }).email : '';
  if ('password' in record) rememberLogin(email);
  return { email };
}

export function rememberLogin(email: string): void {
  try {
    localStorage.setItem(LOGIN_KEY, JSON.stringify({ email }));
  } catch {
    // Nothing to remember without local storage.
  }
}

export function forgetLogin(): void {
  try {
    localStorage.removeItem(LOGIN_KEY);
  } catch {
    // Nothing was stored.
  }
}
