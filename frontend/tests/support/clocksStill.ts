import { vi } from 'vitest';

/**
 * Runs `press` with the page's clocks (the events' time stamps, `performance.now()`) held at the
 * moment it begins. The rules that tell a second press of one wish read those clocks; on a loaded
 * machine a test's two presses can be handled further apart than any person's, so held clocks
 * stamp each press with the moment it was meant, however late the machine gets to it.
 */
export async function withClocksStill(press: () => Promise<void>): Promise<void> {
  vi.useFakeTimers({ toFake: ['Date', 'performance'] });
  try {
    await press();
  } finally {
    vi.useRealTimers();
  }
}
