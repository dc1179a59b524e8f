import { screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { requestConfirm } from '../src/stores/confirm';
import { requestTextChoice, type TextChoiceQuestion } from '../src/stores/textChoice';
import { SETTLE_MS } from '../src/ui';
import { renderApp } from './support/renderApp';
import { settled } from './support/settled';

// The questions the page puts over any screen: which of two texts stays, and a confirmation.

const choice = (mine: string): TextChoiceQuestion => ({ record: '镜头 C02', field: '动作描述', mine, stored: '别处写的' });

/** Every box is drawn where the pointer rests, as a question put in the place of the one just pressed is. */
function pointerOverEverything() {
  vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockReturnValue(new DOMRect(0, 0, 2000, 2000));
}

const dialogs = () => screen.queryAllByRole('dialog');
/** The question drawn over the others: the last of the overlays, which all stand at one level. */
const top = () => dialogs().at(-1)!;
/** The question on top once `count` are shown. */
async function onTop(count = 1) {
  await waitFor(() => expect(dialogs()).toHaveLength(count));
  return top();
}

/**
 * Stops the clock that stamps presses and times the settle: a press made next lands within the
 * settle time of a question shown next, however slow the machine is to make it.
 */
const stopClock = () => vi.useFakeTimers({ toFake: ['Date'] });
/** Moves the stopped clock past the settle time of the questions shown: they settle, and take presses. */
const pastSettle = () => vi.setSystemTime(Date.now() + SETTLE_MS);

beforeEach(pointerOverEverything);
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('a question put in the place of the one just answered', () => {
  type Ask = () => Promise<unknown>;
  const askChoice: Ask = () => requestTextChoice(choice('我的第二稿'));
  const askConfirm: Ask = () => requestConfirm({ message: '第二个问题' });
  it.each([
    ['保留我的', askChoice, 'mine'],
    ['保留已存的', askChoice, 'stored'],
    ['关闭', askChoice, null],
    ['确认', askConfirm, true],
    ['取消', askConfirm, false],
  ] as const)('takes no press on %s within its settle time, and the press after it', async (name, ask, answer) => {
    const app = renderApp({ element: <div /> });
    const first = ask();
    await settled(await onTop());
    let second: Promise<unknown> | undefined;
    let answered: unknown = 'nothing';
    // The page asks again at once, as it does when the store moved once more.
    void first.then(() => {
      second = ask().then((value) => (answered = value));
    });
    stopClock();
    await app.user.click(within(top()).getByRole('button', { name }));
    await waitFor(() => expect(second).toBeDefined());
    const replaced = await onTop();
    // The second press of a double click, aimed at the first question.
    await app.user.click(within(replaced).getByRole('button', { name }));
    expect(answered).toBe('nothing');
    expect(replaced).toBeInTheDocument();
    pastSettle();
    await settled(replaced);
    await app.user.click(within(replaced).getByRole('button', { name }));
    await second;
    expect(answered).toBe(answer);
  });

  it('takes a press at once where it did not appear under the pointer or the focus', async () => {
    const app = renderApp({ element: <div /> });
    vi.mocked(HTMLElement.prototype.getBoundingClientRect).mockReturnValue(new DOMRect(5000, 5000, 10, 10));
    const asked = requestTextChoice(choice('我的'));
    await app.user.click(await screen.findByRole('button', { name: '保留我的' }));
    expect(await asked).toBe('mine');
  });
});

describe('questions asked while another is open', () => {
  it.each([
    [
      'a confirmation over a text question',
      () => requestTextChoice(choice('我的')),
      () => requestConfirm({ message: '仍要退出吗？' }),
      '确认',
      '保留我的',
    ],
    [
      'a text question over a confirmation',
      () => requestConfirm({ message: '仍要退出吗？' }),
      () => requestTextChoice(choice('我的')),
      '保留我的',
      '确认',
    ],
  ])(
    '%s: the one asked last is on top; once answered, the other settles before it takes a press',
    async (_, askFirst, askLast, lastButton, firstButton) => {
      const app = renderApp({ element: <div /> });
      const first = askFirst();
      await settled(await onTop());
      const last = askLast();
      const lastShown = await onTop(2);
      expect(within(lastShown).getByRole('button', { name: lastButton })).toBeInTheDocument();
      await settled(lastShown);
      stopClock();
      await app.user.click(within(lastShown).getByRole('button', { name: lastButton }));
      await last;
      const uncovered = await onTop(1);
      // Uncovered where the pointer rests: the second press of a double click does not answer it.
      let firstAnswer: unknown = 'nothing';
      void first.then((value) => (firstAnswer = value));
      await app.user.click(within(uncovered).getByRole('button', { name: firstButton }));
      expect(uncovered).toBeInTheDocument();
      pastSettle();
      await settled(uncovered);
      await app.user.click(within(uncovered).getByRole('button', { name: firstButton }));
      await waitFor(() => expect(firstAnswer).not.toBe('nothing'));
    },
  );
});

describe('a text question names the record and the field it is about', () => {
  it.each([
    ['zh-CN', false, /镜头 C02.*「动作描述」/],
    ['zh-CN', true, /镜头 C02.*「动作描述」/],
    ['en-US', false, /Action of shot C02/],
    ['en-US', true, /Action of shot C02/],
  ] as const)('in %s (a kept text: %s)', async (lang, kept, named) => {
    renderApp({ element: <div />, lang });
    void requestTextChoice({
      ...choice('我的'),
      record: lang === 'zh-CN' ? '镜头 C02' : 'shot C02',
      field: lang === 'zh-CN' ? '动作描述' : 'Action',
      kept,
    });
    expect(await screen.findByText(named)).toBeInTheDocument();
  });
});
