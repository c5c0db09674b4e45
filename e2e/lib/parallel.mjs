// What the browser and the desktop runners share: each test file runs in a private network namespace
// of its own (the web build knows only the stand-ins' default ports, so each file needs a loopback of
// its own to start them), and as many files run at once as the machine has cores to spare.
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { availableParallelism } from 'node:os';

// root makes the namespace directly; anyone else gets one inside a user namespace of their own
const unshare = process.getuid?.() === 0 ? ['unshare', '--net'] : ['unshare', '--net', '--map-root-user'];

/** The command, run in a fresh network namespace with its loopback up. */
export const inNamespace = (command) => [...unshare, 'bash', '-c', 'ip link set lo up && exec "$@"', 'tolvane-netns', ...command];

/** Whether this machine lets us make network namespaces (some containers forbid them). */
export function namespacesWork() {
  const [command, ...args] = inNamespace(['true']);
  return spawnSync(command, args, { stdio: 'ignore' }).status === 0;
}

/**
 * One core stays free for the runner and the machine; without namespaces the default ports allow one
 * file at a time. TOLVANE_TEST_WORKERS lowers the number on a machine shared with other work.
 */
export function workerCount(fileCount, isolated) {
  if (!isolated) return 1;
  const limit = Number.parseInt(process.env.TOLVANE_TEST_WORKERS ?? '', 10);
  const cores = availableParallelism(); // follows the process's CPU affinity (taskset)
  return Math.max(1, Math.min(cores - 1, fileCount, limit > 0 ? limit : Infinity));
}

// How long each file took in the last run here, kept with the builds (never committed).
const timesFile = (suite) => fileURLToPath(new URL(`../../build/test-times/${suite}.json`, import.meta.url));
const lastTimes = (suite) => {
  try {
    return JSON.parse(readFileSync(timesFile(suite), 'utf8'));
  } catch {
    return {};
  }
};

/**
 * The longest files first, so that the last ones to start are short and no worker runs alone for
 * long at the end: by their time in the last run; files not run here before (all of them on a fresh
 * machine) come first, largest first, as a file's size goes roughly with its time.
 */
export function longestFirst(suite, files, folder) {
  const last = lastTimes(suite);
  const size = (file) => statSync(join(folder, file)).size;
  const unknown = files.filter((file) => last[file] === undefined).sort((a, b) => size(b) - size(a));
  const known = files.filter((file) => last[file] !== undefined).sort((a, b) => last[b] - last[a]);
  return [...unknown, ...known];
}

/** Keeps each file's time of this run for the next run's order (files since removed are dropped). */
export function keepTimes(suite, results, folder) {
  const kept = Object.entries(lastTimes(suite)).filter(([file]) => existsSync(join(folder, file)));
  const times = Object.fromEntries([...kept, ...results.map(({ file, seconds }) => [file, seconds])]);
  try {
    mkdirSync(fileURLToPath(new URL('../../build/test-times/', import.meta.url)), { recursive: true });
    writeFileSync(timesFile(suite), `${JSON.stringify(times, null, 1)}\n`);
  } catch (error) {
    console.warn(`[${suite}] the files' times were not kept: ${error.message}`);
  }
}

/** Calls `work(item)` for every item, `workers` at a time, in the items' order; results in that order. */
export async function runQueue(items, workers, work) {
  const results = new Array(items.length);
  let next = 0;
  const worker = async () => {
    while (next < items.length) {
      const index = next++;
      results[index] = await work(items[index]);
    }
  };
  await Promise.all(Array.from({ length: Math.min(workers, items.length) }, worker));
  return results;
}

const running = new Set();
const endAll = (signal) => {
  for (const child of running) killGroup(child, 'SIGKILL');
  process.exit(signal === 'SIGINT' ? 130 : 143);
};
process.once('SIGINT', endAll);
process.once('SIGTERM', endAll);

function killGroup(child, signal) {
  try {
    process.kill(-child.pid, signal);
  } catch {
    // already gone
  }
}

/**
 * Runs one command in a process group of its own (so a file that hangs is ended with everything it
 * started). Its output is collected, and passed through as it comes when `live`; otherwise the
 * caller prints it in one piece, so that files running side by side do not interleave.
 */
export function runCommand(command, { cwd, env, timeoutMs, live }) {
  const started = Date.now();
  return new Promise((done) => {
    const child = spawn(command[0], command.slice(1), { cwd, env, detached: true, stdio: ['ignore', 'pipe', 'pipe'] });
    running.add(child);
    let output = '';
    const keep = (stream) => (chunk) => {
      output += chunk;
      if (live) stream.write(chunk);
    };
    child.stdout.on('data', keep(process.stdout));
    child.stderr.on('data', keep(process.stderr));
    let timedOut = false;
    const timer = setTimeout(() => {
      timedOut = true;
      killGroup(child, 'SIGKILL');
    }, timeoutMs);
    const finish = (status) => {
      clearTimeout(timer);
      running.delete(child);
      if (timedOut) output += `\n!! ended after ${Math.round(timeoutMs / 60000)} minutes\n`;
      done({ status, output, seconds: Math.round((Date.now() - started) / 1000) });
    };
    child.on('error', (error) => finish(`not started: ${error.message}`));
    child.on('close', (code, signal) => finish(code ?? signal));
  });
}

/**
 * The end of a run: what needed its retry (the run is still green), then what failed; entries are
 * `{ file, test, failure }`, `test` empty where only the file is known.
 */
export function printSummary(suite, { total, failedFiles, flaky, failed }) {
  const name = ({ file, test }) => `${file}${test ? ` > ${test}` : ''}`;
  if (flaky.length > 0) {
    console.log(`\n== flaky: ${flaky.length} ${suite} test(s) failed, then passed on the retry; how they failed first:`);
    for (const entry of flaky) console.log(`\n~~ ${name(entry)}\n${entry.failure}`);
  }
  if (failed.length > 0) {
    console.log(`\n== failed: ${failedFiles} ${suite} test file(s)`);
    for (const entry of failed) console.log(`\n!! ${name(entry)}\n${entry.failure}`);
  }
  const retried = flaky.length > 0 ? `; ${flaky.length} test(s) passed only on the retry` : '';
  console.log(`\n${total - failedFiles} of ${total} ${suite} test files passed${retried}`);
}
