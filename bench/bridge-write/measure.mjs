// Helper of run.sh: measure.mjs <runs>. Drives the shell through WebKitWebDriver.
// A busy machine stops a page now and then on its own: the first case, without a write, shows how
// long; the other figures stand against it.
import { rmSync } from "node:fs";
import { closeShellAndHome } from "../lib/shell-home.mjs";
import { join } from "node:path";
import {
  makeHome,
  sleep,
  startShell,
} from "../../e2e/desktop/lib/shell-session.mjs";

const runs = Number(process.argv[2] ?? 3);
const MB = 1024 * 1024;
const cases = [
  // what this machine gives without a write: the floor under the figures below
  { name: "no write (5 s)", size: 0, writers: 0 },
  { name: "100 MB", size: 100 * MB, writers: 1 },
  { name: "200 MB", size: 200 * MB, writers: 1 },
  { name: "4 x 100 MB at once", size: 100 * MB, writers: 4 },
];
const BUDGET_MS = 200;

// In the page: the writes, a small call after another (20 ms apart) and a 5 ms timer meanwhile.
const PAGE_SCRIPT = `
  const [size, writers, folder] = args;
  const bytes = new Uint8Array(size);
  for (let i = 0; i < size; i += 4096) bytes[i] = i & 255;
  let last = performance.now();
  let longestGap = 0;
  const timer = setInterval(() => {
    const now = performance.now();
    longestGap = Math.max(longestGap, now - last);
    last = now;
  }, 5);
  let writing = true;
  const waits = [];
  const calls = (async () => {
    while (writing) {
      const asked = performance.now();
      await shellBridge.invokeShell('app|version', {});
      waits.push(performance.now() - asked);
      await new Promise((r) => setTimeout(r, 20));
    }
  })();
  last = performance.now();
  longestGap = 0;
  const started = performance.now();
  if (writers === 0) await new Promise((r) => setTimeout(r, 5000));
  await Promise.all(Array.from({ length: writers }, (_, i) =>
    shellBridge.invokeShell('fs|write_file', bytes, {
      headers: { path: encodeURIComponent(folder + '/bench-' + i + '.bin'), options: '{}' },
    })));
  const took = performance.now() - started;
  writing = false;
  await calls;
  clearInterval(timer);
  return { took, longestWait: Math.max(0, ...waits), calls: waits.length, longestGap, page: performance.timeOrigin };
`;

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};
const ms = (v) => `${Math.round(v)} ms`;

const home = makeHome();
const folder = join(home, ".local/share/com.tolvane.desktop");
const shell = await startShell({ home });
let failed = false;
try {
  await shell.command("POST", "/timeouts", { script: 300000 });
  // the application's own start settles first
  await sleep(3000);
  console.log(
    `case                  write      longest wait of a call   longest stop of the page  (median of ${runs})`,
  );
  for (const c of cases) {
    const results = [];
    for (let run = 0; run < runs; run++) {
      try {
        results.push(
          await shell.executeAsync(PAGE_SCRIPT, [c.size, c.writers, folder]),
        );
      } catch (error) {
        console.log(
          `${c.name}: ${error.message}\n-- the shell logged:\n${shell.log.join("").slice(-4000)}`,
        );
        throw error;
      }
      for (let i = 0; i < c.writers; i++)
        rmSync(join(folder, `bench-${i}.bin`), { force: true });
    }
    // the figures hold for one page: a reload between runs would hide a stop
    if (new Set(results.map((r) => r.page)).size > 1)
      console.log(`  (the page was reloaded during the ${c.name} runs)`);
    const wait = median(results.map((r) => r.longestWait));
    const gap = median(results.map((r) => r.longestGap));
    const over = wait > BUDGET_MS || gap > BUDGET_MS;
    failed ||= over;
    console.log(
      `${c.name.padEnd(20)}  ${ms(median(results.map((r) => r.took))).padStart(8)}   ${ms(wait).padStart(10)} (of ${results[0].calls} calls)   ${ms(gap).padStart(12)}   ${over ? "OVER BUDGET" : "within budget"}`,
    );
    console.log(
      `  runs: ${results.map((r) => `${ms(r.took)} / ${ms(r.longestWait)} / ${ms(r.longestGap)}`).join(", ")}`,
    );
  }
} finally {
  await closeShellAndHome(shell, home);
}
console.log(`budget: ${BUDGET_MS} ms for both; ${failed ? "not met" : "met"}`);
