import { defineConfig, mergeConfig } from 'vitest/config';
import viteConfig from './vite.config.ts';

// The unit tests' settings live apart from the build's, so building needs no test runner.
export default mergeConfig(
  viteConfig,
  defineConfig({
    test: {
      environment: 'jsdom',
      include: ['tests/**/*.test.{ts,tsx}', 'src/**/*.test.{ts,tsx}'],
      setupFiles: ['tests/support/setup.ts'],
      // Screen tests load route chunks and type like a user; a busy machine needs the room.
      testTimeout: 30_000,
    },
  }),
);
