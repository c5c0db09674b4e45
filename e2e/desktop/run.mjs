// Runs every desktop test file (e2e/desktop/*.desktop.mjs) in turn against the shell in the build
// folder given as the first argument. Expects a display (xvfb-run) and a session bus.
// What failed is repeated at the very end, so that the tail of a long log still says why.
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const buildDir = resolve(process.argv[2] ?? 'build/shell');
const only = process.argv.slice(3);
const files = readdirSync(here)
  .filter((f) => f.endsWith('.desktop.mjs'))
  .filter((f) => only.length === 0 || only.some((o) => f.includes(o)))
  .sort();

const FILE_TIMEOUT_MS = 10 * 60 * 1000;
const SUMMARY_LINES = 40;
const SHELL_ERROR_LINES = 15;
const logDir = mkdtempSync(join(tmpdir(), 'tolvane-desktop-logs-'));

// Runs one file with its output passed through; resolves to its exit status and its output.
function runFile(file, shellLog) {
  return new Promise((done) => {
    const child = spawn(process.execPath, ['--test', '--test-reporter=spec', join(here, file)], {
      stdio: ['ignore', 'pipe', 'pipe'],
      env: { ...process.env, TOLVANE_BUILD_DIR: buildDir, TOLVANE_DESKTOP_LOG: shellLog },
    });
    let output = '';
    const pass = (stream) => (chunk) => {
      output += chunk;
      stream.write(chunk);
    };
    child.stdout.on('data', pass(process.stdout));
    child.stderr.on('data', pass(process.stderr));
    const timer = setTimeout(() => child.kill('SIGKILL'), FILE_TIMEOUT_MS);
    child.on('close', (code, signal) => {
      clearTimeout(timer);
      done({ status: code ?? signal, output });
    });
  });
}

// Node's test reporter ends with a "failing tests:" section: the names and errors, without the
// passing tests around them.
function failureDetails(output) {
  const start = output.lastIndexOf('failing tests:');
  const text = start === -1 ? output.slice(-4000) : output.slice(start);
  const lines = text.split('\n').filter((line) => line.trim() && !/^\s+at /.test(line));
  return lines.slice(0, SUMMARY_LINES).join('\n');
}

// The shells' own complaints (page console errors, the shell's warnings); the last ones are kept.
function shellErrors(shellLog) {
  if (!existsSync(shellLog)) return '';
  const lines = readFileSync(shellLog, 'utf8')
    .split('\n')
    .filter((line) => /error|fail|warn|critical/i.test(line));
  return [...new Set(lines)].slice(-SHELL_ERROR_LINES).join('\n');
}

// A file that fails is run once more: the window tests share one display and a busy machine, and a
// second failure is the one that counts. What failed the first time is still shown at the end.
const failures = [];
const secondRuns = [];
const failureOf = (file, status, output, shellLog) => ({ file, status, details: failureDetails(output), shell: shellErrors(shellLog) });
for (const file of files) {
  console.log(`\n== ${file}`);
  const shellLog = join(logDir, `${file}.log`);
  let { status, output } = await runFile(file, shellLog);
  if (status !== 0) {
    const first = failureOf(file, status, output, shellLog);
    console.log(`!! ${file} failed (${status}); once more`);
    rmSync(shellLog, { force: true });
    ({ status, output } = await runFile(file, shellLog));
    if (status === 0) secondRuns.push(first);
    else failures.push(failureOf(file, status, output, shellLog));
  }
  if (status !== 0) console.log(`!! ${file} failed (${status})`);
}
const report = (heading, { file, status, details, shell }) => {
  console.log(`\n!! ${file} ${heading} (${status})\n${details}`);
  if (shell) console.log(`-- what its shells logged:\n${shell}`);
};
for (const first of secondRuns) report('failed, then passed when run again', first);
for (const failure of failures) report('failed twice', failure);
console.log(`\n${files.length - failures.length} of ${files.length} desktop test files passed`);
process.exit(failures.length === 0 && files.length > 0 ? 0 : 1);
