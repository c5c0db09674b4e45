// The production web build the shell embeds, in dist/spa: `e2e/run.mjs` builds it once per run.
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const bundleDir = path.join(repoRoot, 'dist', 'spa');
