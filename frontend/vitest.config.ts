import { defineConfig, mergeConfig } from 'vitest/config';
import viteConfig from './vite.config.ts';

// Screen tests type like a user, and files load their route pages before their tests
// (preloadPages): a busy two-core machine needs the room. Every wait in a test has its test's
// limit (tests/support/setup.ts), so this is the one limit there is.
const LIMIT_MS = 60_000;

// The unit tests' settings live apart from the build's, so building needs no test runner.
export default mergeConfig(
  viteConfig,
  defineConfig({
    test: {
      environment: 'jsdom',
      include: ['tests/**/*.test.{ts,tsx}', 'src/**/*.test.{ts,tsx}'],
      setupFiles: ['tests/support/setup.ts'],
      testTimeout: LIMIT_MS,
      hookTimeout: LIMIT_MS,
    },
  }),
);
