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
  writeFileSync(
    join(spa, 'assets', 'bench-probe.js'),
    `fetch('http://127.0.0.1:${BEACON_PORT}/ready', { mode: 'no-cors', cache: 'no-store' }).catch(() => {});\n`,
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

let readyWaiter = null;
const beacon = createServer((req, res) => {
  res.writeHead(204, { 'Access-Control-Allow-Origin': '*' });
  res.end();
  if (req.url.startsWith('/ready') && readyWaiter) readyWaiter(process.hrtime.bigint());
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

async function once(command, argv, env) {
  const ready = new Promise((r) => (readyWaiter = r));
  const start = process.hrtime.bigint();
  const child = spawn(command, argv, { env: { ...process.env, ...env }, stdio: 'ignore', detached: true });
  const timeout = sleep(60000).then(() => null);
  const at = await Promise.race([ready, timeout]);
  readyWaiter = null;
  if (at === null) {
    process.kill(-child.pid, 'SIGKILL');
    throw new Error(`${command} never ran the page's first script`);
  }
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
  return { ms: Number(at - start) / 1e6, ...mem };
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
const shell = { ms: pick(shellRuns, 'ms'), rss: pick(shellRuns, 'rss'), pss: pick(shellRuns, 'pss') };
const chrome = { ms: pick(chromiumRuns, 'ms'), rss: pick(chromiumRuns, 'rss'), pss: pick(chromiumRuns, 'pss') };
const size = statSync(shellPath).size;
const stripped = join(tmpdir(), `tolvane-stripped-${process.pid}`);
execFileSync('strip', ['-o', stripped, shellPath]);
const strippedSize = statSync(stripped).size;
rmSync(stripped);

const mib = (kib) => (kib / 1024).toFixed(1);
console.log(`runs: ${runs} each, medians`);
console.log(`start to first page script: shell ${shell.ms.toFixed(0)} ms, chromium ${chrome.ms.toFixed(0)} ms`);
console.log(`memory after load (PSS, all processes): shell ${mib(shell.pss)} MiB, chromium ${mib(chrome.pss)} MiB`);
console.log(`memory after load (RSS sum): shell ${mib(shell.rss)} MiB, chromium ${mib(chrome.rss)} MiB`);
console.log(`executable: ${(size / 1048576).toFixed(1)} MiB (${(strippedSize / 1048576).toFixed(1)} MiB stripped)`);
const timeRatio = shell.ms / chrome.ms;
const memRatio = shell.pss / chrome.pss;
console.log(`time ratio ${timeRatio.toFixed(2)}x (budget 0.8x): ${timeRatio <= 0.8 ? 'within' : 'OVER'}`);
console.log(`memory ratio ${memRatio.toFixed(2)}x (budget 0.5x): ${memRatio <= 0.5 ? 'within' : 'OVER'}`);
