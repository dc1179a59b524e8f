import { act, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { EstimatedCost } from '../src/screens/shared/EstimatedCost';
import { GenerationTips } from '../src/screens/shared/GenerationTips';
import { translateList } from '../src/i18n/translate';
import { TipsLine } from '../src/ui';
import { fail, renderApp } from './support/renderApp';

describe('estimated cost badge', () => {
  it.each([
    ['covered by the balance', { credits: 40, sufficient: true, balance: 500 }, undefined],
    ['beyond the balance', { credits: 40, sufficient: false, balance: 10 }, '余额不足(10)'],
  ])('shows the cost %s', async (_name, estimate, title) => {
    const app = renderApp({ element: <EstimatedCost kind="image" params={{ n: 2, quality: 'hd' }} />, answers: { ai_estimate: estimate } });
    const badge = await screen.findByText('40');
    expect(badge.getAttribute('title') ?? undefined).toBe(title);
    expect(badge).toHaveClass(title ? 'text-err' : 'text-[#4d9bf5]');
    expect(app.argsOf('ai_estimate')).toEqual([{ kind: 'image', n: 2, quality: 'hd' }]);
  });

  it('asks once for equal parameters and shows nothing when the estimate fails, without asking again', async () => {
    const estimates = [
      <EstimatedCost key="a" kind="video" params={{ duration_s: 5 }} />,
      <EstimatedCost key="b" kind="video" params={{ duration_s: 5 }} />,
      <EstimatedCost key="c" kind="voice_clone" />,
    ];
    const app = renderApp({
      element: <>{estimates}</>,
      answers: {
        ai_estimate: (args: { kind: string }) =>
          args.kind === 'video' ? { credits: 500, sufficient: true, balance: 900 } : fail('E_NETWORK'),
      },
    });
    await waitFor(() => expect(screen.getAllByText('500')).toHaveLength(2));
    // No read is under way or waiting for a retry: every call the estimates make has been made.
    await waitFor(() => expect(app.client.isFetching()).toBe(0));
    expect(app.argsOf('ai_estimate')).toEqual([{ kind: 'video', durationS: 5 }, { kind: 'voice_clone' }]);
    expect(app.container.querySelectorAll('svg')).toHaveLength(2); // no badge for the failed estimate
    expect(screen.queryAllByRole('status')).toEqual([]);
  });
});

describe('tips line', () => {
  afterEach(() => vi.useRealTimers());

  it('starts at a random tip and moves on every 3.8 s, wrapping round', () => {
    vi.useFakeTimers();
    vi.spyOn(Math, 'random').mockReturnValue(0.5);
    render(<TipsLine tips={['one', 'two', 'three']} />);
    const seen = [screen.getByText(/one|two|three/).textContent];
    for (let i = 0; i < 3; i++) {
      act(() => vi.advanceTimersByTime(3799));
      expect(screen.getByText(/one|two|three/).textContent).toBe(seen.at(-1));
      act(() => vi.advanceTimersByTime(1));
      seen.push(screen.getByText(/one|two|three/).textContent);
    }
    expect(seen).toEqual(['two', 'three', 'one', 'two']);
    vi.mocked(Math.random).mockRestore();
  });

  it('shows the translated tips, with the busy line in its full form', () => {
    renderApp({ element: <GenerationTips full />, lang: 'en-US' });
    expect(screen.getByText('Generating, please wait…')).toBeInTheDocument();
    const tips = translateList('en-US', 'gen.tips');
    expect(tips).toContain(screen.getByText((text) => tips.includes(text)).textContent);
  });
});
