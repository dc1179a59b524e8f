import { act, render } from '@testing-library/react';
import { MemoryRouter } from 'react-router-dom';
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
