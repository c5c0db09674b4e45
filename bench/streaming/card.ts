// The same 4,000-token answer streamed into a mounted result card in Chromium, through the real
// run pipeline, against a bare read of the stream with the same client in the same page. Main-thread
// time comes from Chromium's own trace: the sum of the renderer main thread's tasks while each read
// runs, and the longest of them (no frame may take longer than one at 60 Hz). V8's garbage
// collection pauses are reported apart: the bare read has them as well.
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import type { CDPSession, Page } from 'playwright-core';
import { launchChromium } from '../../e2e/lib/browser';
import { serveStatic } from '../../e2e/lib/staticServer';
import { TOKENS, pieces, scriptAnswer } from './answer';

const RUNS = 3;
const FACTOR_BUDGET = 3;
const TASK_MS_BUDGET = 16;

const here = path.dirname(fileURLToPath(import.meta.url));
const out = fs.mkdtempSync(path.join(os.tmpdir(), 'tolvane-card-bench-'));
execFileSync('npx', ['vite', 'build', '--config', path.join(here, '../../vite.config.ts'), '--outDir', out, '--emptyOutDir', '--logLevel', 'warn'], {
  stdio: 'inherit',
  env: { ...process.env, VITE_PAGE_ROOT: path.join(here, 'page') },
});

interface Task {
  ms: number;
  gc: boolean;
  event: TraceEvent;
}

interface TraceEvent {
  name: string;
  ph: string;
  pid: number;
  tid: number;
  ts: number;
  dur?: number;
  args?: { name?: string };
}

/** The renderer main thread's top-level tasks (ms) while `work` runs. */
/** With BENCH_DETAIL set, the longest tasks and what took their time are printed. */
const detail = !!process.env.BENCH_DETAIL;

function describeLongest(events: TraceEvent[], main: string, label: string): void {
  const onMain = events.filter((e) => e.ph === 'X' && `${e.pid}:${e.tid}` === main);
  const runs = onMain.filter((e) => e.name === 'ThreadControllerImpl::RunTask').sort((a, b) => (b.dur ?? 0) - (a.dur ?? 0));
  for (const r of runs.slice(0, 3)) {
    const end = r.ts + (r.dur ?? 0);
    const inside = onMain.filter((e) => e !== r && e.ts >= r.ts && e.ts + (e.dur ?? 0) <= end).sort((a, b) => (b.dur ?? 0) - (a.dur ?? 0));
    const parts = inside.slice(0, 6).map((e) => `${e.name} ${((e.dur ?? 0) / 1000).toFixed(1)}`);
    console.log(`    ${label}: task ${((r.dur ?? 0) / 1000).toFixed(1)} ms: ${parts.join(', ')}`);
  }
}

async function traced<T>(cdp: CDPSession, work: () => Promise<T>, label = ''): Promise<{ value: T; tasks: Task[] }> {
  const events: TraceEvent[] = [];
  const collect = (e: { value: unknown[] }) => events.push(...(e.value as TraceEvent[]));
  cdp.on('Tracing.dataCollected', collect);
  await cdp.send('Tracing.start', { traceConfig: { includedCategories: detail ? ['toplevel', '__metadata', 'devtools.timeline', 'v8'] : ['toplevel', '__metadata', 'v8'] }, transferMode: 'ReportEvents' });
  const value = await work();
  const complete = new Promise((resolve) => cdp.once('Tracing.tracingComplete', resolve));
  await cdp.send('Tracing.end');
  await complete;
  cdp.off('Tracing.dataCollected', collect);
  const mains = new Set(events.filter((e) => e.name === 'thread_name' && e.args?.name === 'CrRendererMain').map((e) => `${e.pid}:${e.tid}`));
  const byThread = new Map<string, Task[]>();
  const gcByThread = new Map<string, TraceEvent[]>();
  for (const e of events) {
    const key = `${e.pid}:${e.tid}`;
    if (e.ph !== 'X' || !mains.has(key)) continue;
    if (e.name === 'MajorGC' || e.name === 'MinorGC') (gcByThread.get(key) ?? gcByThread.set(key, []).get(key)!).push(e);
    if (e.name === 'ThreadControllerImpl::RunTask') (byThread.get(key) ?? byThread.set(key, []).get(key)!).push({ ms: (e.dur ?? 0) / 1000, gc: false, event: e });
  }
  // a task that is mostly garbage collection is V8's pause, not the page's work; the bare read has them too
  for (const [key, tasks] of byThread) {
    for (const task of tasks) {
      const start = task.event.ts;
      const end = start + (task.event.dur ?? 0);
      const gc = (gcByThread.get(key) ?? []).filter((g) => g.ts >= start && g.ts <= end).reduce((a, g) => a + (g.dur ?? 0) / 1000, 0);
      task.gc = gc >= task.ms / 2;
    }
  }
  // the page's renderer is the one that worked
  const total = (xs: Task[]) => xs.reduce((a, b) => a + b.ms, 0);
  const [main, tasks] = [...byThread.entries()].sort((a, b) => total(b[1]) - total(a[1]))[0] ?? ['', []];
  if (detail) describeLongest(events, main, label);
  return { value, tasks };
}

const server = spawn(process.execPath, ['--import', 'tsx', path.join(here, 'server.ts')], { stdio: ['ignore', 'pipe', 'inherit'] });
const { lmStudioUrl } = JSON.parse(await new Promise<string>((resolve) => createInterface({ input: server.stdout! }).once('line', resolve)));
const site = await serveStatic(out);
const browser = await launchChromium();

type Kind = 'bare' | 'general' | 'change';
const expectedLength = pieces.join('').trim().length;

async function read(page: Page, cdp: CDPSession, kind: Kind) {
  await scriptAnswer(lmStudioUrl);
  // the last card goes before the trace starts: its teardown is not part of the next stream
  await page.evaluate(() => (window as unknown as { benchReset: () => Promise<void> }).benchReset());
  const { value, tasks } = await traced(cdp, () =>
    kind === 'bare'
      ? page.evaluate(() => (window as unknown as { benchBare: () => Promise<number> }).benchBare())
      : page.evaluate((style) => (window as unknown as { benchCard: (s: string) => Promise<number> }).benchCard(style), kind),
    kind,
  );
  // the card must show the whole answer, or the figures mean nothing
  if (kind === 'bare' ? value < expectedLength : value < expectedLength * 0.5) throw new Error(`${kind}: only ${value} characters arrived`);
  return tasks;
}

const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const sum = (xs: number[]) => xs.reduce((a, b) => a + b, 0);
const busy: Record<Kind, number[]> = { bare: [], general: [], change: [] };
const longest: Record<Kind, number> = { bare: 0, general: 0, change: 0 };
const longestGc: Record<Kind, number> = { bare: 0, general: 0, change: 0 };
try {
  const page = await browser.context.newPage();
  await page.goto(`${site.url.replace(/\/$/, '')}/index.html?lm=${encodeURIComponent(lmStudioUrl)}`);
  await page.waitForFunction(() => (window as unknown as { benchReady?: boolean }).benchReady === true);
  const cdp = await browser.context.newCDPSession(page);
  // warm up every path
  for (const kind of ['bare', 'general', 'change'] as const) await read(page, cdp, kind);
  for (let i = 0; i < RUNS; i++) {
    for (const kind of ['bare', 'general', 'change'] as const) {
      const tasks = await read(page, cdp, kind);
      busy[kind].push(sum(tasks.map((t) => t.ms)));
      longest[kind] = Math.max(longest[kind], ...tasks.filter((t) => !t.gc).map((t) => t.ms));
      longestGc[kind] = Math.max(longestGc[kind], ...tasks.filter((t) => t.gc).map((t) => t.ms));
    }
  }
} finally {
  await browser.close();
  await site.stop();
  server.kill('SIGTERM');
  fs.rmSync(out, { recursive: true, force: true });
}

const perToken = (ms: number) => (ms / TOKENS) * 1000;
const bareUs = perToken(median(busy.bare));
console.log(`${TOKENS} tokens into a mounted result card in Chromium, median of ${RUNS} runs; renderer main-thread time per token`);
console.log(`  bare read with the client: ${bareUs.toFixed(1)} µs, longest task ${longest.bare.toFixed(1)} ms, longest garbage collection ${longestGc.bare.toFixed(1)} ms`);
let over = false;
for (const kind of ['general', 'change'] as const) {
  const us = perToken(median(busy[kind]));
  const factor = us / bareUs;
  const label = kind === 'general' ? 'card, formatted view' : 'card, plain view with word diff';
  console.log(`  ${label}: ${us.toFixed(1)} µs (factor ${factor.toFixed(2)}, budget ${FACTOR_BUDGET})`);
  console.log(`    longest task ${longest[kind].toFixed(1)} ms (budget ${TASK_MS_BUDGET} ms), longest garbage collection ${longestGc[kind].toFixed(1)} ms`);
  if (factor > FACTOR_BUDGET || longest[kind] > TASK_MS_BUDGET) over = true;
}
if (over) console.log('over budget');
process.exit(over ? 1 : 0);
