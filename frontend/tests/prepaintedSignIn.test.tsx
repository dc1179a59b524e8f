import { StrictMode } from 'react';
import { screen, waitFor } from '@testing-library/react';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { signInMarkup } from '../src/app/start/signInMarkup';
import { REPEAT_MS } from '../src/bridge/onceCommands';
import { PREPAINT_ID, showPrepaint } from '../src/lib/prepaint';
import LoginPage from '../src/screens/login';
import { preparePrepaintedForm } from '../src/screens/login/prepaintedForm';
import { renderApp } from './support/renderApp';
import { preloadPages } from './support/preloadPages';

beforeAll(() => preloadPages('/login'));

// The sign-in card of the built page (the same markup the build writes), shown and prepared as
// the start script does, then taken over by the program's own card.
let markup: Record<string, string> = {};
beforeAll(() => {
  markup = signInMarkup();
});

afterEach(() => {
  document.getElementById(PREPAINT_ID)?.remove();
  localStorage.clear();
});

function paintCard(lang: string): HTMLElement {
  const cards = Object.entries(markup)
    .map(([code, card]) => `<div data-lang="${code}">${card}</div>`)
    .join('');
  document.body.insertAdjacentHTML('afterbegin', `<div id="${PREPAINT_ID}" hidden>${cards}</div>`);
  const card = showPrepaint(lang)!;
  preparePrepaintedForm(card);
  return card;
}

const staticField = (card: HTMLElement, name: string) => card.querySelector<HTMLInputElement>(`input[name="${name}"]`)!;
const staticButton = (card: HTMLElement, name: string) =>
  [...card.querySelectorAll('button')].find((button) => button.textContent === name)!;
const programCard = () => document.querySelector<HTMLElement>('#root [data-mode], [data-mode]')!;

/** The program's sign-in screen, its effects run twice as in development. */
const startProgram = (answers = {}) =>
  renderApp({ element: <StrictMode>{<LoginPage />}</StrictMode>, route: '/login', signedInAs: null, lang: 'en-US', answers });

describe('the pre-painted sign-in card', () => {
  it.each([
    ['en-US', 'Email', 'Velmora'],
    ['zh-CN', '邮箱', '星澜影坊'],
  ])('shows the %s copy alone, with the remembered e-mail focused', (lang, placeholder, heading) => {
    localStorage.setItem('vm.login', JSON.stringify({ email: 'neo@matrix.io' }));
    const card = paintCard(lang);
    expect(document.getElementById(PREPAINT_ID)!.hidden).toBe(false);
    expect(document.querySelectorAll(`#${PREPAINT_ID} > *`)).toHaveLength(1);
    expect(card.querySelector('h1')!.textContent).toBe(heading);
    expect(staticField(card, 'email').placeholder).toBe(placeholder);
    expect(staticField(card, 'email').value).toBe('neo@matrix.io');
    expect(staticField(card, 'remember').checked).toBe(true);
    expect(document.activeElement).toBe(staticField(card, 'email'));
  });

  it('is removed, not shown, when the page has no copy in the language', () => {
    document.body.insertAdjacentHTML('afterbegin', `<div id="${PREPAINT_ID}" hidden><div data-lang="en-US"></div></div>`);
    expect(showPrepaint('fr-FR')).toBeNull();
    expect(document.getElementById(PREPAINT_ID)).toBeNull();
  });

  it('hands what was typed, ticked and focused to the program, and is gone', async () => {
    const card = paintCard('en-US');
    staticField(card, 'email').value = 'trinity@matrix.io';
    staticField(card, 'password').value = 'white-rabbit';
    staticField(card, 'remember').checked = true;
    staticField(card, 'password').focus();
    staticField(card, 'password').setSelectionRange(2, 5);
    const app = startProgram();
    const password = await screen.findByPlaceholderText<HTMLInputElement>('Password');
    expect(document.getElementById(PREPAINT_ID)).toBeNull();
    expect(screen.getByPlaceholderText<HTMLInputElement>('Email').value).toBe('trinity@matrix.io');
    expect(password.value).toBe('white-rabbit');
    expect(screen.getByRole<HTMLInputElement>('checkbox').checked).toBe(true);
    expect(document.activeElement).toBe(password);
    expect([password.selectionStart, password.selectionEnd]).toEqual([2, 5]);
    expect(app.argsOf('auth_login')).toEqual([]);
  });

  it.each([
    [
      'Enter in the password field signs in once',
      (card: HTMLElement) => staticField(card, 'password').dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true })),
      'login',
      [{ email: 'trinity@matrix.io', password: 'white-rabbit' }],
    ],
    [
      'the sign-in button signs in once',
      (card: HTMLElement) => staticButton(card, 'Sign In').click(),
      'login',
      [{ email: 'trinity@matrix.io', password: 'white-rabbit' }],
    ],
    ['the sign-up link opens the sign-up form', (card: HTMLElement) => staticButton(card, 'Sign Up').click(), 'register', []],
  ])('carries out a press made before the program ran: %s', async (_name, press, mode, logins) => {
    // The same sign-in by the case before is no longer taken for a repeat of this one.
    await new Promise((resolve) => setTimeout(resolve, REPEAT_MS));
    const card = paintCard('en-US');
    staticField(card, 'email').value = 'trinity@matrix.io';
    staticField(card, 'password').value = 'white-rabbit';
    press(card);
    const app = startProgram({ auth_login: () => new Promise(() => undefined) });
    await waitFor(() => expect(programCard().dataset.mode).toBe(mode));
    await waitFor(() => expect(app.argsOf('auth_login')).toEqual(logins));
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(app.argsOf('auth_login')).toEqual(logins);
  });
});
