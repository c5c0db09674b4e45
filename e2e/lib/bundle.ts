// The test-hooks web bundle: built once per run into dist/spa-e2e.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const bundleDir = path.join(repoRoot, 'dist', 'spa-e2e');

export function buildBundle(): void {
  const result = spawnSync('npx', ['vite', 'build', '--outDir', '../dist/spa-e2e', '--emptyOutDir', '--logLevel', 'warn'], {
    cwd: repoRoot,
    env: { ...process.env, TOLVANE_TEST_HOOKS: '1' },
    stdio: 'inherit',
  });
  if (result.status !== 0) throw new Error(`vite build of dist/spa-e2e failed (exit ${result.status})`);
  if (!fs.existsSync(path.join(bundleDir, 'index.html'))) throw new Error('dist/spa-e2e/index.html is missing after the build');
}
