import type { ReactNode } from 'react';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, renderHook, waitFor } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { CommandRejection } from '../src/bridge/transport';
import { useCommand, type CommandOptions } from '../src/bridge/useCommand';
import { languageStore } from '../src/i18n/language';
import { toastStore } from '../src/stores/toast';

let client: QueryClient;

beforeEach(() => {
  client = new QueryClient();
  for (const key of [['projects'], ['project', 'p1'], ['project', 'p2'], ['tasks', 0]]) client.setQueryData(key, 'cached');
  toastStore.setState({ toasts: [] });
  languageStore.setState({ lang: 'zh-CN' });
});

function renderCommand<A extends unknown[], R>(fn: (...args: A) => Promise<R>, options?: CommandOptions<A, R>) {
  const wrapper = ({ children }: { children: ReactNode }) => <QueryClientProvider client={client}>{children}</QueryClientProvider>;
  return renderHook(() => useCommand(fn, options), { wrapper });
}

const toasts = () => toastStore.getState().toasts.map(({ text, type }) => ({ text, type }));
const stale = () =>
  client
    .getQueryCache()
    .getAll()
    .filter((query) => query.state.isInvalidated)
    .map((query) => JSON.stringify(query.queryKey));

describe('useCommand', () => {
  it('is pending while the call runs, then toasts, invalidates and hands the result on', async () => {
    let finish: (project: { id: string; title: string }) => void = () => undefined;
    const onSuccess = vi.fn();
    const { result } = renderCommand((_title: string) => new Promise<{ id: string; title: string }>((resolve) => (finish = resolve)), {
      successKey: 'projects.created',
      successValues: (project) => ({ title: project.title }),
      invalidate: (project) => [['projects'], ['project', project.id]],
      onSuccess,
    });
    expect(result.current.pending).toBe(false);
    let answer: Promise<unknown> = Promise.resolve();
    act(() => {
      answer = result.current.run('Night Train');
    });
    await waitFor(() => expect(result.current.pending).toBe(true));
    await act(async () => finish({ id: 'p2', title: 'Night Train' }));
    await expect(answer).resolves.toEqual({ id: 'p2', title: 'Night Train' });
    await waitFor(() => expect(result.current.pending).toBe(false));
    expect(toasts()).toEqual([{ text: '已创建「Night Train」', type: 'success' }]);
    expect(stale()).toEqual(['["projects"]', '["project","p2"]']);
    expect(onSuccess).toHaveBeenCalledWith({ id: 'p2', title: 'Night Train' }, 'Night Train');
  });

  it.each<[string, unknown, CommandOptions<[], never>, { text: string; type: string }[]]>([
    ['a translated code', new CommandRejection('E_NETWORK', 'refused'), {}, [{ text: '网络不可用', type: 'error' }]],
    [
      'a code without a text, with the screen fallback',
      new CommandRejection('E_NOT_A_CODE', ''),
      { errorKey: 'login.codeInvalid' },
      [{ text: '验证码错误或已过期', type: 'error' }],
    ],
    ['a plain-text dispatch failure', 'invalid args `id`', {}, [{ text: '操作失败，请重试', type: 'error' }]],
    [
      'a code the call tells apart',
      new CommandRejection('E_QUOTA', ''),
      { codeKeys: { E_QUOTA: 'errors.E_NETWORK' } },
      [{ text: '网络不可用', type: 'error' }],
    ],
    [
      'a plain text that reads like a code the call tells apart',
      'E_QUOTA',
      { codeKeys: { E_QUOTA: 'errors.E_NETWORK' } },
      [{ text: '操作失败，请重试', type: 'error' }],
    ],
    ['a failure the screen does not report', new CommandRejection('E_IO', ''), { errorKey: null }, []],
    [
      "a failure toast of the call's own making",
      new CommandRejection('E_PARAM', 'no dialogue'),
      { errorToast: (r) => ({ text: `${r.detail}!`, type: 'warning' }) },
      [{ text: 'no dialogue!', type: 'warning' }],
    ],
  ])('reports %s, invalidates nothing and resolves undefined', async (_name, rejection, options, expected) => {
    const onSuccess = vi.fn();
    const { result } = renderCommand(() => Promise.reject(rejection), { ...options, invalidate: [['projects']], onSuccess });
    let answer: unknown = 'not yet';
    await act(async () => {
      answer = await result.current.run();
    });
    expect(answer).toBeUndefined();
    expect(toasts()).toEqual(expected);
    expect(stale()).toEqual([]);
    expect(onSuccess).not.toHaveBeenCalled();
    await waitFor(() => expect(result.current.pending).toBe(false));
  });

  it.each([
    ['a single-flight call sends one call for clicks before the re-render', true, 1],
    ['an ordinary call sends each', false, 2],
  ])('%s', async (_name, singleFlight, calls) => {
    const finishes: (() => void)[] = [];
    const fn = vi.fn(() => new Promise<string>((resolve) => finishes.push(() => resolve('done'))));
    const { result } = renderCommand(fn, { singleFlight });
    const answers: Promise<unknown>[] = [];
    // Both clicks land before React re-renders with the pending state.
    await act(async () => {
      answers.push(result.current.run(), result.current.run());
    });
    expect(fn).toHaveBeenCalledTimes(calls);
    await act(async () => finishes.forEach((finish) => finish()));
    expect(await Promise.all(answers)).toEqual(singleFlight ? ['done', undefined] : ['done', 'done']);
    await act(async () => {
      answers.push(result.current.run());
    });
    expect(fn).toHaveBeenCalledTimes(calls + 1);
  });
});
