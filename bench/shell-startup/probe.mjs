// Helper of run.sh.
//   probe.mjs prepare <spa-copy>                 adds the probe script to the copy's start page
//   probe.mjs measure <shell> <spa-copy> <runs>  times both programs and reads their memory
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync, statSync, readdirSync, rmSync, existsSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, resolve } from 'node:path';

const BEACON_PORT = Number(process.env.BENCH_BEACON_PORT ?? 47613);
const [mode, ...args] = process.argv.slice(2);

if (mode === 'prepare') {
  const [spa] = args;
  // reports that the page's first script runs, then each start mark the application sets (the
  // first usable screen with the scripts loaded until then)
  writeFileSync(
    join(spa, 'assets', 'bench-probe.js'),
    `const send = (name, query = '') =>
  fetch('http://127.0.0.1:${BEACON_PORT}/' + name + query, { mode: 'no-cors', cache: 'no-store' }).catch(() => {});
send('ready');
new PerformanceObserver((list) => {
  for (const entry of list.getEntries()) {
    if (!entry.name.startsWith('tolvane:')) continue;
    const scripts = performance.getEntriesByType('resource').filter((r) => /\\.js(\\?|$)/.test(r.name));
    const bytes = scripts.reduce((sum, r) => sum + (r.decodedBodySize || 0), 0);
    send(entry.name.slice('tolvane:'.length), '?scripts=' + scripts.length + '&bytes=' + bytes);
  }
}).observe({ type: 'mark', buffered: true });
`,
  );
  const indexPath = join(spa, 'index.html');
  const html = readFileSync(indexPath, 'utf8');
  // module scripts run in document order: the probe is the first script of the page
  const marker = html.search(/<script\b/i);
  if (marker < 0) throw new Error('the start page has no script');
  const probe = '<script type="module" src="./assets/bench-probe.js"></script>\n    ';
  writeFileSync(indexPath, html.slice(0, marker) + probe + html.slice(marker));
  process.exit(0);
}

if (mode !== 'measure') {
  console.error('usage: probe.mjs prepare <spa> | measure <shell> <spa> <runs>');
  process.exit(2);
}

const [shellPath, spaDir, runsText] = args;
const runs = Number(runsText);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// what the page of the current run reported: name → arrival time and query
let marks = new Map();
let markWaiter = null;
const beacon = createServer((req, res) => {
  res.writeHead(204, { 'Access-Control-Allow-Origin': '*' });
  res.end();
  const url = new URL(req.url, 'http://x');
  const name = url.pathname.slice(1);
  if (!marks.has(name)) marks.set(name, { at: process.hrtime.bigint(), query: url.searchParams });
  markWaiter?.();
});
await new Promise((r) => beacon.listen(BEACON_PORT, '127.0.0.1', r));

const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.png': 'image/png',
  '.svg': 'image/svg+xml', '.ico': 'image/vnd.microsoft.icon', '.woff': 'font/woff', '.woff2': 'font/woff2',
  '.ttf': 'font/ttf', '.mp4': 'video/mp4' };
const root = resolve(spaDir);
const files = createServer((req, res) => {
  const path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
  const file = resolve(root, '.' + (path === '/' ? '/index.html' : path));
  if (!file.startsWith(root + '/') || !existsSync(file) || !statSync(file).isFile()) {
    res.writeHead(404);
    res.end();
    return;
  }
  res.writeHead(200, { 'Content-Type': types[extname(file)] ?? 'application/octet-stream' });
  res.end(readFileSync(file));
});
await new Promise((r) => files.listen(0, '127.0.0.1', r));
const appUrl = `http://127.0.0.1:${files.address().port}/index.html`;

function descendants(pid) {
  const children = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(entry));
    } catch {
      // gone meanwhile
    }
  }
  const out = [pid];
  for (let i = 0; i < out.length; i++) out.push(...(children.get(out[i]) ?? []));
  return out;
}

function memoryKiB(pid) {
  let rss = 0;
  let pss = 0;
  for (const p of descendants(pid)) {
    try {
      const text = readFileSync(`/proc/${p}/smaps_rollup`, 'utf8');
      rss += Number(/^Rss:\s+(\d+)/m.exec(text)?.[1] ?? 0);
      pss += Number(/^Pss:\s+(\d+)/m.exec(text)?.[1] ?? 0);
    } catch {
      // gone meanwhile
    }
  }
  return { rss, pss };
}

const FIRST_SCREEN = 'first-usable-screen';

async function once(command, argv, env) {
  marks = new Map();
  const seen = new Promise((r) => (markWaiter = () => marks.has(FIRST_SCREEN) && r(true)));
  const phases = new Map(); // the shell's own start-up phases, from its standard error
  const start = process.hrtime.bigint();
  const child = spawn(command, argv, { env: { ...process.env, ...env }, stdio: ['ignore', 'ignore', 'pipe'], detached: true });
  let pending = '';
  child.stderr.on('data', (chunk) => {
    pending += chunk;
    const lines = pending.split('\n');
    pending = lines.pop();
    for (const line of lines) {
      const m = /^tolvane-phase (\S+) (\d+)$/.exec(line);
      if (m && !phases.has(m[1])) phases.set(m[1], BigInt(m[2]));
    }
  });
  const timeout = sleep(60000).then(() => false);
  const ok = await Promise.race([seen, timeout]);
  markWaiter = null;
  if (!ok) {
    process.kill(-child.pid, 'SIGKILL');
    throw new Error(`${command} never showed the first usable screen (marks: ${[...marks.keys()].join(', ') || 'none'})`);
  }
  const since = (t) => Number(t - start) / 1e6;
  const times = {};
  for (const [name, t] of phases) times[name] = since(t);
  for (const [name, m] of marks) times[name === 'ready' ? 'first-script' : name] = since(m.at);
  const first = marks.get(FIRST_SCREEN).query;
  await sleep(3000); // let the page settle before reading memory
  const mem = memoryKiB(child.pid);
  process.kill(-child.pid, 'SIGTERM');
  await new Promise((r) => (child.exitCode !== null ? r() : child.once('exit', r)));
  await sleep(300);
  try {
    process.kill(-child.pid, 'SIGKILL');
  } catch {
    // the group is gone
  }
  return { ms: times['first-script'], screen: times[FIRST_SCREEN], times, scripts: Number(first.get('scripts')), scriptBytes: Number(first.get('bytes')), ...mem };
}

function freshHome() {
  const home = mkdtempSync(join(tmpdir(), 'tolvane-bench-'));
  return { home, env: { HOME: home, XDG_DATA_HOME: join(home, 'data'), XDG_CACHE_HOME: join(home, 'cache'),
    XDG_CONFIG_HOME: join(home, 'config') } };
}

// Chromium runs with --disable-gpu; the shell gets the same footing (no GL compositing under Xvfb)
const shellEnv = process.env.BENCH_SHELL_GPU ? {} : { WEBKIT_DISABLE_COMPOSITING_MODE: '1' };
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const shellRuns = [];
const chromiumRuns = [];
for (let i = 0; i < runs; i++) {
  const s = freshHome();
  shellRuns.push(await once(resolve(shellPath), [], { ...s.env, ...shellEnv }));
  rmSync(s.home, { recursive: true, force: true });
  const c = freshHome();
  chromiumRuns.push(
    await once('/usr/bin/chromium', [
      `--app=${appUrl}`, '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      `--user-data-dir=${join(c.home, 'profile')}`, '--window-size=1024,768',
    ], c.env),
  );
  rmSync(c.home, { recursive: true, force: true });
}
beacon.close();
files.close();

const pick = (rs, k) => median(rs.map((r) => r[k]));
const summary = (rs) => ({ ms: pick(rs, 'ms'), screen: pick(rs, 'screen'), rss: pick(rs, 'rss'), pss: pick(rs, 'pss') });
const shell = summary(shellRuns);
const chrome = summary(chromiumRuns);
const size = statSync(shellPath).size;
const stripped = join(tmpdir(), `tolvane-stripped-${process.pid}`);
execFileSync('strip', ['-o', stripped, shellPath]);
const strippedSize = statSync(stripped).size;
rmSync(stripped);

const PHASES = ['entry', 'context-built', 'window-shown', 'web-process-up', 'first-asset-served', 'first-script', 'app-mounted', FIRST_SCREEN];
const phaseTime = (rs, name) => {
  const xs = rs.map((r) => r.times[name]).filter((x) => x !== undefined);
  return xs.length ? `${median(xs).toFixed(0)} ms` : '-';
};
const mib = (kib) => (kib / 1024).toFixed(1);
console.log(`runs: ${runs} each, medians; times from process start`);
console.log('phase                 shell     chromium');
for (const name of PHASES) console.log(`${name.padEnd(20)}  ${phaseTime(shellRuns, name).padEnd(8)}  ${phaseTime(chromiumRuns, name)}`);
console.log(`scripts loaded by the first usable screen (chromium): ${pick(chromiumRuns, 'scripts')} files, ${(pick(chromiumRuns, 'scriptBytes') / 1048576).toFixed(2)} MiB`);
console.log(`memory after the first usable screen (PSS, all processes): shell ${mib(shell.pss)} MiB, chromium ${mib(chrome.pss)} MiB`);
console.log(`memory after the first usable screen (RSS sum): shell ${mib(shell.rss)} MiB, chromium ${mib(chrome.rss)} MiB`);
console.log(`executable: ${(size / 1048576).toFixed(1)} MiB (${(strippedSize / 1048576).toFixed(1)} MiB stripped)`);
const scriptRatio = shell.ms / chrome.ms;
const timeRatio = shell.screen / chrome.screen;
const memRatio = shell.pss / chrome.pss;
console.log(`start to first page script ratio ${scriptRatio.toFixed(2)}x`);
console.log(`start to first usable screen ratio ${timeRatio.toFixed(2)}x (budget 0.8x): ${timeRatio <= 0.8 ? 'within' : 'OVER'}`);
console.log(`memory ratio ${memRatio.toFixed(2)}x (budget 0.5x): ${memRatio <= 0.5 ? 'within' : 'OVER'}`);
