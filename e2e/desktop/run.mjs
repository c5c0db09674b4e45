// Runs every desktop test file (e2e/desktop/*.desktop.mjs) against the shell in the build folder given
// as the first argument; further arguments pick files by a part of their name. Each file runs in a
// world of its own (lib/world.sh: network namespace, session bus, keyring, X display), several at once.
// What failed, and what passed only when run again, is repeated at the very end, so that the tail of a
// long log still says why.
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { inNamespace, keepTimes, longestFirst, namespacesWork, printSummary, runCommand, runQueue, workerCount } from '../lib/parallel.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const buildDir = resolve(process.argv[2] ?? 'build/shell');
const only = process.argv.slice(3);
const files = readdirSync(here)
  .filter((f) => f.endsWith('.desktop.mjs'))
  .filter((f) => only.length === 0 || only.some((o) => f.includes(o)))
  .sort();
if (files.length === 0) {
  console.error(`[desktop] no desktop test file matches ${only.join(' ')}`);
  process.exit(1);
}

const FILE_TIMEOUT_MS = 10 * 60 * 1000;
const FAILURE_LINES = 25;
const SHELL_ERROR_LINES = 15;
const logDir = mkdtempSync(join(tmpdir(), 'tolvane-desktop-logs-'));

const isolated = namespacesWork();
if (!isolated) console.warn('[desktop] no private network namespace here; the stand-ins take their default ports on this machine, one file at a time');
const workers = workerCount(files.length, isolated);
console.log(`[desktop] ${files.length} desktop test file(s), ${workers} at a time`);

function runFile(file, shellLog) {
  const command = [join(here, 'lib/world.sh'), process.execPath, '--test', '--test-reporter=spec', join(here, file)];
  return runCommand(isolated ? inNamespace(command) : command, {
    env: { ...process.env, TOLVANE_BUILD_DIR: buildDir, TOLVANE_DESKTOP_LOG: shellLog },
    timeoutMs: FILE_TIMEOUT_MS,
    live: workers === 1,
  });
}

// Node's test reporter ends with a "failing tests:" section, one block per failed test ("test at
// file:line", "✖ name (time)", its error): the names and errors without the passing tests around them.
// A file that ended without that section (a crash, the time limit) is shown by the tail of its output.
function failingTests(output) {
  const start = output.lastIndexOf('failing tests:');
  const blocks = (start === -1 ? '' : output.slice(start))
    .split(/^test at .*$/m)
    .slice(1)
    .map((block) => {
      const lines = block.split('\n').filter((line) => line.trim() && !/^\s+at /.test(line));
      const test = (lines.shift() ?? '').replace(/^✖ /, '').replace(/ \([\d.]+m?s\)$/, '');
      return { test, failure: lines.slice(0, FAILURE_LINES).join('\n') };
    });
  if (blocks.length === 0) return [{ test: '', failure: output.trim().split('\n').slice(-FAILURE_LINES).join('\n') }];
  // tests cancelled because a hook of their suite failed: the hook's own block says why
  const failed = blocks.filter(({ failure }) => !failure.includes('test did not finish before its parent and was cancelled'));
  return failed.length > 0 ? failed : blocks;
}

// The shells' own complaints (page console errors, the shell's warnings); the last ones are kept.
function shellErrors(shellLog) {
  if (!existsSync(shellLog)) return '';
  const lines = readFileSync(shellLog, 'utf8')
    .split('\n')
    .filter((line) => /error|fail|warn|critical/i.test(line));
  return [...new Set(lines)].slice(-SHELL_ERROR_LINES).join('\n');
}

// Each failed test of one run of a file, with what the file's shells logged.
function failuresOf(file, { status, output }, shellLog) {
  const shell = shellErrors(shellLog);
  return failingTests(output).map(({ test, failure }) => ({
    file,
    test,
    failure: `${failure}${test ? '' : `\n(exit ${status})`}${shell ? `\n-- what its shells logged:\n${shell}` : ''}`,
  }));
}

// A file that fails is run once more: real windows on a busy machine, and a second failure is the one
// that counts. What failed the first time is listed at the end as flaky.
const results = await runQueue(longestFirst('desktop', files, here), workers, async (file) => {
  const shellLog = join(logDir, `${file}.log`);
  const show = ({ output, status, seconds }, what) => {
    if (workers > 1) process.stdout.write(`\n== ${file}${what}\n${output}`);
    console.log(`== ${file}${what}: ${status === 0 ? 'passed' : `FAILED (${status})`} in ${seconds} s`);
  };
  const first = await runFile(file, shellLog);
  show(first, '');
  if (first.status === 0) return { file, status: 0, seconds: first.seconds };
  const firstFailures = failuresOf(file, first, shellLog);
  rmSync(shellLog, { force: true });
  const second = await runFile(file, shellLog);
  show(second, ' (run again)');
  if (second.status === 0) return { file, status: 0, seconds: first.seconds, flaky: firstFailures };
  return { file, status: second.status, seconds: first.seconds, failed: failuresOf(file, second, shellLog) };
});

keepTimes('desktop', results, here);
printSummary('desktop', {
  total: files.length,
  failedFiles: results.filter((result) => result.status !== 0).length,
  flaky: results.flatMap((result) => result.flaky ?? []),
  failed: results.flatMap((result) => result.failed ?? []),
});
process.exit(results.every((result) => result.status === 0) ? 0 : 1);
