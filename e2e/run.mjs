// `npm run test:e2e`: the browser end-to-end tests, every `e2e/**/*.e2e.ts` outside `e2e/desktop/`.
// Leading arguments pick files by a part of their path; the rest (from the first option on) go to
// Vitest, e.g. `npm run test:e2e -- e2e/smoke.e2e.ts -t 'signs in'`.
// Each file runs in its own Vitest process inside a private network namespace of its own, several
// files at once; the production build is made once, before them.
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { inNamespace, keepTimes, longestFirst, namespacesWork, printSummary, runCommand, runQueue, workerCount } from './lib/parallel.mjs';

const root = fileURLToPath(new URL('..', import.meta.url));
const FILE_TIMEOUT_MS = 20 * 60 * 1000;
const FAILURE_LINES = 60;

const args = process.argv.slice(2);
const firstOption = args.findIndex((arg) => arg.startsWith('-'));
const filters = firstOption === -1 ? args : args.slice(0, firstOption);
const vitestArgs = firstOption === -1 ? [] : args.slice(firstOption);

const files = readdirSync(join(root, 'e2e'), { recursive: true })
  .map((file) => join('e2e', file))
  .filter((file) => file.endsWith('.e2e.ts') && !file.startsWith(join('e2e', 'desktop')))
  .filter((file) => filters.length === 0 || filters.some((filter) => file.includes(filter.replace(/^\.\//, ''))))
  .sort();
if (files.length === 0) {
  console.error(`[e2e] no browser test file matches ${filters.join(' ')}`);
  process.exit(1);
}

if (process.env.TOLVANE_E2E_SKIP_BUILD !== '1' || !existsSync(join(root, 'dist/spa/index.html'))) {
  const build = spawnSync('npm', ['run', '-s', 'build:ui', '--', '--logLevel', 'error'], { cwd: root, stdio: 'inherit' });
  if (build.status !== 0 || !existsSync(join(root, 'dist/spa/index.html'))) {
    console.error(`[e2e] npm run build:ui failed (exit ${build.status})`);
    process.exit(1);
  }
}

const isolated = namespacesWork();
if (!isolated) console.warn('[e2e] no private network namespace here; the stand-ins take their default ports on this machine, one file at a time');
const workers = workerCount(files.length, isolated);
console.log(`[e2e] ${files.length} browser test file(s), ${workers} at a time`);

const retriesDir = mkdtempSync(join(tmpdir(), 'tolvane-e2e-retries-'));
const vitest = [process.execPath, join(root, 'node_modules/vitest/vitest.mjs'), 'run', '--config', 'e2e/vitest.config.ts'];
const results = await runQueue(longestFirst('browser', files, root), workers, async (file) => {
  const retries = join(retriesDir, `${files.indexOf(file)}.jsonl`);
  const command = [...vitest, file, ...vitestArgs];
  const result = await runCommand(isolated ? inNamespace(command) : command, {
    cwd: root,
    env: { ...process.env, TOLVANE_E2E_NETNS: isolated ? '1' : 'none', TOLVANE_E2E_RETRIES: retries },
    timeoutMs: FILE_TIMEOUT_MS,
    live: workers === 1,
  });
  if (workers > 1) process.stdout.write(`\n== ${file}\n${result.output}`);
  console.log(`== ${file}: ${result.status === 0 ? 'passed' : `FAILED (${result.status})`} in ${result.seconds} s`);
  const flaky = existsSync(retries) ? readFileSync(retries, 'utf8').trim().split('\n').map((line) => JSON.parse(line)) : [];
  return { file, ...result, flaky };
});
rmSync(retriesDir, { recursive: true, force: true });
keepTimes('browser', results, root);

// Vitest's own summary of a failed file: from its "Failed Tests" section on, without the stack frames.
const failureOf = (coloured) => {
  const output = coloured.replace(/\x1b\[[0-9;]*m/g, '');
  const start = output.search(/Failed Tests \d+|Failed Suites \d+|Unhandled Errors/);
  const lines = (start === -1 ? output.slice(-4000) : output.slice(start)).split('\n').filter((line) => !/^\s+❯ .*node_modules/.test(line));
  return lines.slice(0, FAILURE_LINES).join('\n');
};
const failed = results.filter((result) => result.status !== 0);
printSummary('browser', {
  total: files.length,
  failedFiles: failed.length,
  flaky: results.flatMap((result) => result.flaky),
  failed: failed.map((result) => ({ file: result.file, test: '', failure: failureOf(result.output) })),
});
process.exit(results.every((result) => result.status === 0) ? 0 : 1);
