import { removePrepaint, shownPrepaint } from '../../lib/prepaint';
import { readRememberedLogin } from './rememberedLogin';

/**
 * The sign-in card the page painted before the program ran is a working form: what is typed,
 * ticked and focused there, and a button or Enter pressed, carry over to the program's card.
 */

/** A press not yet carried out: a button by its place among the card's buttons, or Enter in a field. */
type PendingPress = { button: number } | { enter: string };

const field = (card: ParentNode, name: string) => card.querySelector<HTMLInputElement>(`input[name="${name}"]`);
const buttons = (card: ParentNode) => [...card.querySelectorAll('button')];

/** Fills in the remembered e-mail and focuses the e-mail field, as the program's card would, and notes focus and presses. */
export function preparePrepaintedForm(card: HTMLElement): void {
  const remembered = readRememberedLogin();
  const email = field(card, 'email');
  const remember = field(card, 'remember');
  if (email && remembered) email.value = remembered.email;
  if (remember) remember.checked = remembered !== null;
  email?.focus();
  // Kept on the element: the program is another script, with its own copy of this module. The
  // field last focused is noted as it happens: the program's card focuses its own on mounting.
  const note = (press: PendingPress) => (card.dataset.press = JSON.stringify(press));
  card.dataset.focus = email?.name ?? '';
  card.addEventListener('focusin', (e) => {
    if (e.target instanceof HTMLInputElement) card.dataset.focus = e.target.name;
  });
  card.addEventListener('click', (e) => {
    const button = e.target instanceof Element ? e.target.closest('button') : null;
    if (button) note({ button: buttons(card).indexOf(button) });
  });
  card.addEventListener('keydown', (e) => {
    if (e.key === 'Enter' && e.target instanceof HTMLInputElement) note({ enter: e.target.name });
  });
}

/** Gives a field of the program's card a value as typing would, so its change handler takes it. */
function typeInto(input: HTMLInputElement, value: string) {
  if (input.value === value) return;
  // The element's own setter: the program's field then sees a change, as from a key.
  Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')?.set?.call(input, value);
  input.dispatchEvent(new Event('input', { bubbles: true }));
}

/**
 * The program's card (in `page`), just rendered, takes the pre-painted one's place before either
 * is painted again: it receives the fields' values as typing, the same field is focused with the
 * same selection, and a press made meanwhile is carried out once. Read here, at commit, rather
 * than while rendering: a render may pause, and what is typed meanwhile would be lost.
 */
export function takeOverPrepaintedForm(page: HTMLElement): void {
  const card = shownPrepaint();
  removePrepaint();
  if (!card) return;
  const focused = card.dataset.focus ? field(card, card.dataset.focus) : null;
  const press = card.dataset.press ? (JSON.parse(card.dataset.press) as PendingPress) : null;
  for (const input of card.querySelectorAll('input')) {
    const own = field(page, input.name);
    if (!own) continue;
    if (input.type !== 'checkbox') typeInto(own, input.value);
    else if (own.checked !== input.checked) own.click();
  }
  // Once the program's card has rendered the values it was given.
  queueMicrotask(() => {
    const own = focused && field(page, focused.name);
    if (own) {
      own.focus();
      // An e-mail field has no selection to read or set: it keeps the caret at its end.
      if (focused.selectionStart !== null && focused.selectionEnd !== null)
        own.setSelectionRange(focused.selectionStart, focused.selectionEnd);
    }
  });
  if (!press) return;
  setTimeout(() => {
    if ('button' in press) buttons(page)[press.button]?.click();
    else field(page, press.enter)?.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
  });
}
