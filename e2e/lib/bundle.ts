// The production web build the shell embeds: `npm run build:ui` into dist/spa, once per run.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const bundleDir = path.join(repoRoot, 'dist', 'spa');

export function buildBundle(): void {
  const result = spawnSync('npm', ['run', '-s', 'build:ui', '--', '--logLevel', 'error'], { cwd: repoRoot, stdio: 'inherit' });
  if (result.status !== 0) throw new Error(`npm run build:ui failed (exit ${result.status})`);
  if (!fs.existsSync(path.join(bundleDir, 'index.html'))) throw new Error('dist/spa/index.html is missing after the build');
}
