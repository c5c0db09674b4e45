// Runs every desktop test file (e2e/desktop/*.desktop.mjs) in turn against the shell in the build
// folder given as the first argument. Expects a display (xvfb-run) and a session bus.
import { spawnSync } from 'node:child_process';
import { readdirSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const buildDir = resolve(process.argv[2] ?? 'build/shell');
const only = process.argv.slice(3);
const files = readdirSync(here)
  .filter((f) => f.endsWith('.desktop.mjs'))
  .filter((f) => only.length === 0 || only.some((o) => f.includes(o)))
  .sort();

let failed = 0;
for (const file of files) {
  console.log(`\n== ${file}`);
  const r = spawnSync(process.execPath, ['--test', '--test-reporter=spec', join(here, file)], {
    stdio: 'inherit',
    env: { ...process.env, TOLVANE_BUILD_DIR: buildDir },
    timeout: 10 * 60 * 1000,
  });
  if (r.status !== 0) {
    failed += 1;
    console.log(`!! ${file} failed (${r.status ?? r.signal})`);
  }
}
console.log(`\n${files.length - failed} of ${files.length} desktop test files passed`);
process.exit(failed === 0 && files.length > 0 ? 0 : 1);
