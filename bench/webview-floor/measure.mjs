// Helper of run.sh: times a bare web view program and Chromium on the plain page, by turns, and
// reads the memory of each after its first screen.
//   measure.mjs <bare-program> <built-page> <runs>
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize } from 'node:path';
import { bareWebViewEnv, chromiumAppArgs, median, settledMemoryKiB, stop } from '../shell-startup/processes.mjs';

const [program, pageDir, runsText] = process.argv.slice(2);
const runs = Number(runsText);
const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.woff2': 'font/woff2' };

// the page and its beacon on one origin: each report carries the moment the page marked (at=, ms)
let marks = new Map();
let markWaiter = null;
const server = createServer((req, res) => {
  const url = new URL(req.url, 'http://127.0.0.1');
  if (url.pathname.startsWith('/beacon/')) {
    marks.set(url.pathname.slice('/beacon/'.length), Number(url.searchParams.get('at')));
    res.end();
    markWaiter?.();
    return;
  }
  const path = normalize(url.pathname === '/' ? '/index.html' : url.pathname);
  try {
    const body = readFileSync(join(pageDir, path));
    res.writeHead(200, { 'Content-Type': TYPES[extname(path)] ?? 'application/octet-stream', 'Cache-Control': 'no-store' });
    res.end(body);
  } catch {
    res.writeHead(404).end();
  }
});
await new Promise((r) => server.listen(0, '127.0.0.1', r));
const pageUrl = `http://127.0.0.1:${server.address().port}/`;

async function once(command, argv, env) {
  marks = new Map();
  const started = Date.now(); // the wall clock the page's performance.timeOrigin counts on
  const child = spawn(command, argv, { env: { ...process.env, ...env }, stdio: 'ignore', detached: true });
  let timer;
  const shown = await Promise.race([
    new Promise((r) => (markWaiter = () => marks.has('first-screen') && r(true))),
    new Promise((r) => (timer = setTimeout(() => r(false), 60000))),
  ]);
  clearTimeout(timer);
  markWaiter = null;
  if (!shown) {
    process.kill(-child.pid, 'SIGKILL');
    throw new Error(`${command} never showed the plain page`);
  }
  const memory = await settledMemoryKiB(child.pid);
  await stop(child);
  return { script: marks.get('first-script') - started, screen: marks.get('first-screen') - started, pss: memory.pss, own: memory.own };
}

const bare = [];
const chromium = [];
for (let i = 0; i < runs; i++) {
  const home = mkdtempSync(join(tmpdir(), 'tolvane-floor-'));
  const env = { HOME: home, XDG_DATA_HOME: join(home, 'data'), XDG_CACHE_HOME: join(home, 'cache'), XDG_CONFIG_HOME: join(home, 'config') };
  bare.push(await once(program, [pageUrl], { ...env, ...bareWebViewEnv }));
  chromium.push(await once('/usr/bin/chromium', chromiumAppArgs(pageUrl, join(home, 'profile')), env));
  rmSync(home, { recursive: true, force: true });
}
server.close();

const pick = (rs, key) => median(rs.map((r) => r[key]));
console.log(`runs: ${runs} each, medians; times from process start`);
console.log('                         web view   chromium   ratio');
for (const [label, key, unit, scale] of [
  ['first page script', 'script', 'ms', 1],
  ['first screen', 'screen', 'ms', 1],
  ['PSS after it', 'pss', 'MiB', 1 / 1024],
  // the pages each program holds, each once: PSS moves with what else runs on the machine
  ...([...bare, ...chromium].every((r) => r.own !== null) ? [['own pages after it', 'own', 'MiB', 1 / 1024]] : []),
]) {
  const a = pick(bare, key) * scale;
  const b = pick(chromium, key) * scale;
  console.log(`${label.padEnd(24)} ${`${a.toFixed(0)} ${unit}`.padEnd(10)} ${`${b.toFixed(0)} ${unit}`.padEnd(10)} ${(a / b).toFixed(2)}x`);
}
