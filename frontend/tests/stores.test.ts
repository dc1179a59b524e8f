import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

// Each case loads the store anew, as the page does at start, over the storage it finds.
async function loadSession(stored?: string) {
  localStorage.clear();
  if (stored !== undefined) localStorage.setItem('vm.session', stored);
  vi.resetModules();
  const { sessionStore } = await import('../src/stores/session');
  await sessionStore.persist.rehydrate();
  return sessionStore;
}

const stored = () => JSON.parse(localStorage.getItem('vm.session') ?? 'null');

describe('session store', () => {
  it('persists exactly the user under version 1', async () => {
    const store = await loadSession();
    expect(store.getState().user).toBeNull();
    store.getState().setCloudUser('alice');
    expect(stored()).toEqual({ state: { user: { name: 'alice' } }, version: 1 });
    store.getState().logout();
    expect(stored()).toEqual({ state: { user: null }, version: 1 });
  });

  it.each<[string, string | undefined, { name: string } | null, unknown]>([
    ['nothing stored', undefined, null, null],
    [
      'a current session',
      '{"state":{"user":{"name":"bob"}},"version":1}',
      { name: 'bob' },
      { state: { user: { name: 'bob' } }, version: 1 },
    ],
    ['a version 0 guest', '{"state":{"user":{"name":"guest","guest":true}},"version":0}', null, { state: { user: null }, version: 1 }],
    [
      'a version 0 user',
      '{"state":{"user":{"name":"carol"}},"version":0}',
      { name: 'carol' },
      { state: { user: { name: 'carol' } }, version: 1 },
    ],
    ['text that is not JSON', '{"state":', null, '{"state":'],
  ])('starts from %s', async (_name, before, user, after) => {
    const store = await loadSession(before);
    expect(store.getState().user).toEqual(user);
    const raw = localStorage.getItem('vm.session');
    expect(typeof after === 'string' ? raw : raw && JSON.parse(raw)).toEqual(after);
  });

  it('replaces an unreadable item at the next change', async () => {
    const store = await loadSession('not json');
    store.getState().setCloudUser('dave');
    expect(stored()).toEqual({ state: { user: { name: 'dave' } }, version: 1 });
  });
});

describe('toast store', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('stacks toasts in order and removes each 2800 ms after its own start', async () => {
    vi.resetModules();
    const { toastStore } = await import('../src/stores/toast');
    const { show } = toastStore.getState();
    const texts = () => toastStore.getState().toasts.map((toast) => toast.text);
    show('one', 'success');
    vi.advanceTimersByTime(400);
    show('two');
    vi.advanceTimersByTime(400);
    show('three', 'error');
    expect(toastStore.getState().toasts).toEqual([
      { id: 1, text: 'one', type: 'success' },
      { id: 2, text: 'two', type: 'info' },
      { id: 3, text: 'three', type: 'error' },
    ]);
    vi.advanceTimersByTime(2000); // 2800 ms after "one"
    expect(texts()).toEqual(['two', 'three']);
    vi.advanceTimersByTime(399);
    expect(texts()).toEqual(['two', 'three']);
    vi.advanceTimersByTime(1);
    expect(texts()).toEqual(['three']);
    vi.advanceTimersByTime(400);
    expect(texts()).toEqual([]);
  });
});

describe('confirmation store', () => {
  it('resolves the pending request with the answer and hides the dialog', async () => {
    const { confirmStore, requestConfirm } = await import('../src/stores/confirm');
    const answer = requestConfirm({ message: 'Delete?\nReally?', danger: true });
    expect(confirmStore.getState()).toMatchObject({ open: true, options: { message: 'Delete?\nReally?', danger: true } });
    confirmStore.getState().respond(true);
    await expect(answer).resolves.toBe(true);
    expect(confirmStore.getState()).toMatchObject({ open: false, options: null });
  });

  it('counts a request replaced by a new one as declined', async () => {
    const { confirmStore, requestConfirm } = await import('../src/stores/confirm');
    const first = requestConfirm({ message: 'first' });
    const second = requestConfirm({ message: 'second' });
    await expect(first).resolves.toBe(false);
    confirmStore.getState().respond(false);
    await expect(second).resolves.toBe(false);
  });
});
