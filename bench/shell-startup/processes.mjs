// What the start-up benchmarks share: the memory of a process tree and the way Chromium runs.
import { existsSync, readdirSync, readFileSync } from 'node:fs';

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
export const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// Chromium as an application window without GPU
export const chromiumAppArgs = (url, profile) => [
  `--app=${url}`, '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
  `--user-data-dir=${profile}`, '--window-size=1024,768',
];
// The shell picks how it paints itself (on the CPU where the machine has no GPU render node); the
// bare web view of the floor is given the same settings there. BENCH_SHELL_GPU=1 makes both
// composite with GL instead (Mesa's software GL on such a machine), as a user's own setting would.
const renderNode = existsSync('/dev/dri') && readdirSync('/dev/dri').some((name) => name.startsWith('renderD'));
export const shellEnv = process.env.BENCH_SHELL_GPU ? { WEBKIT_DISABLE_COMPOSITING_MODE: '0' } : {};
export const bareWebViewEnv =
  process.env.BENCH_SHELL_GPU || renderNode
    ? {}
    : { GDK_GL: 'disable', WEBKIT_DISABLE_COMPOSITING_MODE: '1', WEBKIT_DISABLE_DMABUF_RENDERER: '1' };

/** Ends a program started in a process group of its own, with whatever it started. */
export async function stop(child) {
  process.kill(-child.pid, 'SIGTERM');
  await new Promise((r) => (child.exitCode !== null ? r() : child.once('exit', r)));
  await sleep(300);
  try {
    process.kill(-child.pid, 'SIGKILL');
  } catch {
    // the group is gone
  }
}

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

export function memoryKiB(pid) {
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

// PSS moves by tens of MiB between two readings of a settling browser: the median of several
const SAMPLES = 7;
export async function settledMemoryKiB(pid) {
  await sleep(3000);
  const samples = [];
  for (let i = 0; i < SAMPLES; i++) {
    if (i) await sleep(500);
    samples.push(memoryKiB(pid));
  }
  return { rss: median(samples.map((m) => m.rss)), pss: median(samples.map((m) => m.pss)) };
}
