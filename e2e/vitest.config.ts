import { defineConfig } from 'vitest/config';

// Browser end-to-end tests: one file at a time (each starts its own stand-ins and Chromium).
export default defineConfig({
  test: {
    root: new URL('..', import.meta.url).pathname,
    include: ['e2e/**/*.e2e.ts'],
    exclude: ['e2e/desktop/**', 'node_modules/**'],
    environment: 'node',
    globalSetup: ['e2e/lib/globalSetup.ts'],
    fileParallelism: false,
    maxWorkers: 1,
    testTimeout: 120_000,
    // a real browser against real servers on a busy machine: a test that fails is run once more
    retry: 1,
    hookTimeout: 180_000,
    teardownTimeout: 60_000,
  },
});
