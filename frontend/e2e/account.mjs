// Accounts of the stand-in cloud: made through the app's own commands or the stand-in's
// controls, and signed in through the commands or through the sign-in screen.
import { UI_MS } from './waitLimit.mjs';

let made = 0;

/** Fresh credentials; the e-mail is unique within the run. */
export function newAccount({ prefix = 'user', nickname = 'Tester', password = 'pass-word-1' } = {}) {
  made += 1;
  return { email: `${prefix}-${process.pid}-${Date.now()}-${made}@velmora.test`, password, nickname };
}

/** Registers through the app (auth_register), which signs it in and grants the sign-up credits. */
export function signUp(invoke, account) {
  return invoke('auth_register', { email: account.email, password: account.password, nickname: account.nickname });
}

/** Signs the app in (auth_login): the tokens go where the product keeps them. */
export function signIn(invoke, account) {
  return invoke('auth_login', { email: account.email, password: account.password });
}

/**
 * An account made in the stand-in with `credits` (a video costs more than the sign-up
 * credits) and signed in through the app's commands. The page still shows the sign-in
 * screen until `signInOnPage` (its own session marker is the page's).
 */
export async function signedInAccount(invoke, cloud, { credits = 100_000, ...options } = {}) {
  const account = newAccount(options);
  await cloud.createUser({ ...account, credits });
  await signIn(invoke, account);
  return account;
}

/**
 * Types `account` into the sign-in card the page shows and presses Enter, as a person would, in
 * either language; the card may still be the page's own, painted before the program ran.
 */
export async function typeIntoSignInCard(page, account) {
  const email = page.locator('input[name=email]');
  await email.waitFor({ timeout: UI_MS });
  await email.fill(account.email);
  const password = page.locator('input[name=password]');
  await password.fill(account.password);
  await password.press('Enter');
}

/** Signs in through the sign-in screen of `appUrl`; resolves once the page is at a route other than sign-in. */
export async function signInOnPage(page, appUrl, account) {
  await page.goto(appUrl);
  await typeIntoSignInCard(page, account);
  // A route, not just any address: the printed one carries the page's key until the program takes it.
  await page.waitForFunction(() => /^#\/(?!login)/.test(location.hash), null, { timeout: UI_MS });
}
