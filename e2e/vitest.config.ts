import { defineConfig } from 'vitest/config';

// Browser end-to-end tests. `e2e/run.mjs` starts one Vitest per file, each in a network namespace of
// its own (each file starts its own stand-ins and Chromium), and builds the bundle once before them.
export default defineConfig({
  test: {
    root: new URL('..', import.meta.url).pathname,
    include: ['e2e/**/*.e2e.ts'],
    exclude: ['e2e/desktop/**', 'node_modules/**'],
    environment: 'node',
    fileParallelism: false,
    maxWorkers: 1,
    // a guard against a test that hangs, long enough for a heavily loaded machine: speed is measured by
    // the benchmarks, not here
    testTimeout: 300_000,
    // a real browser against real servers on a busy machine: a test that fails is run once more, and
    // the runner lists it as flaky with its first failure
    retry: 1,
    setupFiles: ['e2e/lib/setup.ts'],
    reporters: ['default', new URL('./lib/retryReporter.ts', import.meta.url).pathname],
    // what the page shows after a click may take seconds on a loaded machine, not Vitest's 1 s
    expect: { poll: { timeout: 15_000 } },
    hookTimeout: 180_000,
    teardownTimeout: 60_000,
  },
});
