import { act, render, screen, waitFor } from '@testing-library/react';
import { MemoryRouter, useLocation, useNavigate } from 'react-router-dom';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { confirmStore } from '../../stores/confirm';
import { listenBeforeRouter, useLeaveGuard } from './useLeaveGuard';

function Guarded({ guard }: { guard: boolean }) {
  useLeaveGuard(guard, 'episodes.unsavedConfirm');
  return null;
}

// The router's own listener is added when it mounts, after the app added the guard's.
const router = vi.fn();
beforeAll(() => {
  listenBeforeRouter();
  window.addEventListener('popstate', router);
});
afterEach(() => {
  router.mockClear();
  act(() => confirmStore.getState().respond(false));
});

describe('the leave guard over the browser history', () => {
  it.each([
    { guard: true, asked: true, routerHears: false },
    { guard: false, asked: false, routerHears: true },
  ])('with unsaved edits $guard, a history move asks ($asked) and reaches the router ($routerHears)', ({ guard, asked, routerHears }) => {
    const here = window.location.href;
    render(
      <MemoryRouter>
        <Guarded guard={guard} />
      </MemoryRouter>,
    );
    act(() => void window.dispatchEvent(new PopStateEvent('popstate')));
    expect(confirmStore.getState().open).toBe(asked);
    expect(router).toHaveBeenCalledTimes(routerHears ? 1 : 0);
    expect(window.location.href).toBe(here);
  });
});

// A save answered just after the director moved: the edits the question was put for are stored.
describe('a leave question whose edits are no longer held', () => {
  function Editor({ guard }: { guard: boolean }) {
    useLeaveGuard(guard, 'episodes.unsavedConfirm');
    const navigate = useNavigate();
    return (
      <button type="button" onClick={() => navigate('/elsewhere')}>
        {useLocation().pathname}
      </button>
    );
  }
  const routed = (guard: boolean) => (
    <MemoryRouter initialEntries={['/here']}>
      <Editor guard={guard} />
    </MemoryRouter>
  );

  it('is taken back and the link followed once the guard falls', async () => {
    const view = render(routed(true));
    act(() => screen.getByRole('button').click());
    expect(confirmStore.getState().open).toBe(true);
    expect(screen.getByRole('button')).toHaveTextContent('/here');
    view.rerender(routed(false));
    await waitFor(() => expect(screen.getByRole('button')).toHaveTextContent('/elsewhere'));
    expect(confirmStore.getState().open).toBe(false);
  });

  it('is taken back and the history move let through once the guard falls', async () => {
    const view = render(routed(true));
    act(() => void window.dispatchEvent(new PopStateEvent('popstate')));
    expect(confirmStore.getState().open).toBe(true);
    expect(router).not.toHaveBeenCalled();
    view.rerender(routed(false));
    await waitFor(() => expect(router).toHaveBeenCalled());
    expect(confirmStore.getState().open).toBe(false);
  });

  it('once declined, stays declined when the guard falls later', async () => {
    const view = render(routed(true));
    act(() => screen.getByRole('button').click());
    act(() => confirmStore.getState().respond(false));
    view.rerender(routed(false));
    await act(() => Promise.resolve());
    expect(screen.getByRole('button')).toHaveTextContent('/here');
    expect(confirmStore.getState().open).toBe(false);
  });
});
