// What the start-up benchmarks share: the memory of a process tree and the way Chromium runs.
import { closeSync, existsSync, openSync, readdirSync, readFileSync, readSync } from 'node:fs';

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

// What a process is to its program, from its command line (/proc/PID/cmdline): the window's own
// process, the page's, the network's, the GPU process (Chromium paints there even without a GPU),
// Chromium's zygotes, and the rest (storage, crash handler, a launcher script).
export function roleOf(cmdline) {
  // Chromium rewrites its processes' command lines as one string, words split by spaces
  const argv = cmdline.split(/[\0 ]/);
  const name = argv[0].split('/').pop();
  if (name === 'WebKitWebProcess') return 'web';
  if (name === 'WebKitNetworkProcess') return 'network';
  const type = argv.find((a) => a.startsWith('--type='))?.slice('--type='.length);
  if (type === undefined) return name === 'chromium' || name === 'tolvane' || name === 'bare' ? 'ui' : 'other';
  if (type === 'renderer') return 'web';
  if (type === 'gpu-process') return 'gpu';
  if (type === 'zygote') return 'zygote';
  if (type === 'utility' && argv.some((a) => a.includes('network.mojom.NetworkService'))) return 'network';
  return 'other';
}

function processRole(pid) {
  try {
    return roleOf(readFileSync(`/proc/${pid}/cmdline`, 'utf8'));
  } catch {
    return 'gone';
  }
}

const PAGE = 4096;
const pageWords = Buffer.alloc(1 << 20);
const pageEntries = new BigUint64Array(pageWords.buffer, pageWords.byteOffset, pageWords.length / 8);
/**
 * Adds the physical pages a process has resident to `frames` (page frame numbers); false where the
 * kernel hides them (they read as 0 without CAP_SYS_ADMIN).
 */
function addResidentFrames(pid, frames) {
  const ranges = [];
  let range = null;
  for (const line of readFileSync(`/proc/${pid}/smaps`, 'utf8').split('\n')) {
    const head = /^([0-9a-f]+)-([0-9a-f]+) /.exec(line);
    if (head) {
      range = [parseInt(head[1], 16) / PAGE, parseInt(head[2], 16) / PAGE];
      continue;
    }
    // only the mappings with something resident: the engines reserve many GiB they never touch
    const rss = /^Rss:\s+(\d+)/.exec(line);
    if (rss && range && rss[1] !== '0') ranges.push(range);
  }
  const fd = openSync(`/proc/${pid}/pagemap`, 'r');
  let hidden = false;
  try {
    for (const [first, end] of ranges)
      for (let page = first; page < end; ) {
        const count = Math.min(pageEntries.length, end - page);
        const read = readSync(fd, pageWords, 0, count * 8, page * 8) / 8;
        for (let i = 0; i < read; i++) {
          const entry = pageEntries[i];
          if (!(entry >> 63n)) continue; // not present (swapped or never touched)
          const frame = Number(entry & 0x7fffffffffffffn);
          if (frame === 0) hidden = true;
          else frames.add(frame);
        }
        if (read < count) break;
        page += count;
      }
  } finally {
    closeSync(fd);
  }
  return !hidden;
}

/**
 * The memory of a program's processes: RSS and PSS summed, PSS by process role, and `own`, the
 * physical pages mapped by any of them, each counted once (null where the kernel hides them), in
 * all and by role (a library's pages shared by two roles count in each).
 * PSS shares a page among every process on the machine that maps it, so another Chromium or web
 * view running meanwhile lowers it by its share of the libraries; `own` is what the program holds
 * whatever else runs: its PSS were it alone.
 */
export function memoryKiB(pid, { own = false } = {}) {
  let rss = 0;
  let pss = 0;
  const byRole = {};
  const frames = new Set();
  const roleFrames = {};
  let visible = own;
  for (const p of descendants(pid)) {
    try {
      const role = processRole(p);
      const text = readFileSync(`/proc/${p}/smaps_rollup`, 'utf8');
      const kib = Number(/^Pss:\s+(\d+)/m.exec(text)?.[1] ?? 0);
      rss += Number(/^Rss:\s+(\d+)/m.exec(text)?.[1] ?? 0);
      pss += kib;
      byRole[role] = (byRole[role] ?? 0) + kib;
      if (visible) {
        const mine = new Set();
        if (!addResidentFrames(p, mine)) visible = false;
        roleFrames[role] ??= new Set();
        for (const frame of mine) {
          frames.add(frame);
          roleFrames[role].add(frame);
        }
      }
    } catch {
      // gone meanwhile
    }
  }
  const kib = (set) => (set.size * PAGE) / 1024;
  return {
    rss,
    pss,
    byRole,
    own: visible ? kib(frames) : null,
    ownByRole: visible ? Object.fromEntries(Object.entries(roleFrames).map(([role, set]) => [role, kib(set)])) : null,
  };
}

// a program still settling moves between two readings: the median of several
const SAMPLES = 7;
export async function settledMemoryKiB(pid) {
  await sleep(3000);
  const samples = [];
  for (let i = 0; i < SAMPLES; i++) {
    if (i) await sleep(500);
    samples.push(memoryKiB(pid, { own: true }));
  }
  const mid = (pick) => median(samples.map(pick));
  const roles = [...new Set(samples.flatMap((m) => Object.keys(m.byRole)))];
  return {
    rss: mid((m) => m.rss),
    pss: mid((m) => m.pss),
    own: samples.some((m) => m.own === null) ? null : mid((m) => m.own),
    byRole: Object.fromEntries(roles.map((r) => [r, mid((m) => m.byRole[r] ?? 0)])),
    ownByRole: samples.some((m) => m.ownByRole === null) ? null : Object.fromEntries(roles.map((r) => [r, mid((m) => m.ownByRole[r] ?? 0)])),
  };
}
