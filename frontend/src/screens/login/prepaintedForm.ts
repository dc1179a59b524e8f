import { removePrepaint, shownPrepaint } from '../../lib/prepaint';
import { readRememberedLogin } from './rememberedLogin';

/**
 * The sign-in card the page painted before the program ran is a working form: what is typed,
 * ticked and focused there, and a button or Enter pressed, carry over to the program's card.
 */

/** A press not yet carried out: a button by its place among the card's buttons, or Enter in a field. */
type PendingPress = { button: number } | { enter: string };

export interface PrepaintedForm {
  email: string;
  password: string;
  remember: boolean;
  focus: { name: string; start: number | null; end: number | null } | null;
  press: PendingPress | null;
}

const field = (card: ParentNode, name: string) => card.querySelector<HTMLInputElement>(`input[name="${name}"]`);
const buttons = (card: ParentNode) => [...card.querySelectorAll('button')];

/** Fills in the remembered e-mail, focuses the e-mail field and notes the last press, as the program's card would. */
export function preparePrepaintedForm(card: HTMLElement): void {
  const remembered = readRememberedLogin();
  const email = field(card, 'email');
  const remember = field(card, 'remember');
  if (email && remembered) email.value = remembered.email;
  if (remember) remember.checked = remembered !== null;
  email?.focus();
  // Kept on the element: the program is another script, with its own copy of this module.
  const note = (press: PendingPress) => (card.dataset.press = JSON.stringify(press));
  card.addEventListener('click', (e) => {
    const button = e.target instanceof Element ? e.target.closest('button') : null;
    if (button) note({ button: buttons(card).indexOf(button) });
  });
  card.addEventListener('keydown', (e) => {
    if (e.key === 'Enter' && e.target instanceof HTMLInputElement) note({ enter: e.target.name });
  });
}

/** The pre-painted card's state, or null when none is on show. */
export function readPrepaintedForm(): PrepaintedForm | null {
  const card = shownPrepaint();
  if (!card) return null;
  const focused = document.activeElement;
  const input = focused instanceof HTMLInputElement && card.contains(focused) ? focused : null;
  return {
    email: field(card, 'email')?.value ?? '',
    password: field(card, 'password')?.value ?? '',
    remember: field(card, 'remember')?.checked ?? false,
    // An e-mail field has no selection to read: it is focused with the caret at its end.
    focus: input && { name: input.name, start: input.selectionStart, end: input.selectionEnd },
    press: card.dataset.press ? (JSON.parse(card.dataset.press) as PendingPress) : null,
  };
}

/**
 * The program's card (in `page`) takes the pre-painted one's place in the same frame: the same
 * field focused with the same selection, and a press made meanwhile carried out once, after this
 * render. Nothing happens once the pre-painted card is gone.
 */
export function takeOverPrepaintedForm(page: HTMLElement, form: PrepaintedForm | null): void {
  if (!removePrepaint() || !form) return;
  const focused = form.focus && field(page, form.focus.name);
  if (focused && form.focus) {
    focused.focus();
    if (form.focus.start !== null && form.focus.end !== null) focused.setSelectionRange(form.focus.start, form.focus.end);
  }
  const press = form.press;
  if (!press) return;
  setTimeout(() => {
    if ('button' in press) buttons(page)[press.button]?.click();
    else field(page, press.enter)?.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
  });
}
