// Typing latency of the page editor: a 50,000-word page against a 500-word page in the same run.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchChromium } from '../../e2e/lib/browser';
import { serveStatic } from '../../e2e/lib/staticServer';

const here = path.dirname(fileURLToPath(import.meta.url));
const out = fs.mkdtempSync(path.join(os.tmpdir(), 'tolvane-editor-bench-'));
execFileSync('npx', ['vite', 'build', '--config', path.join(here, '../../vite.config.ts'), '--outDir', out, '--emptyOutDir'], {
  stdio: 'inherit',
  env: { ...process.env, VITE_PAGE_ROOT: path.join(here, 'page') },
});

const KEYS = 200;
const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const p95 = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length * 0.95)];

const server = await serveStatic(out);
const browser = await launchChromium();
try {
  const results: Record<number, number[]> = {};
  for (const words of [500, 50000]) {
    const page = await browser.context.newPage();
    await page.goto(`${server.url.replace(/\/$/, "")}/index.html?words=${words}`);
    await page.waitForFunction(() => (window as unknown as { benchReady?: boolean }).benchReady === true, null, { timeout: 60000 });
    for (let i = 0; i < KEYS; i++) await page.keyboard.press(i % 10 === 9 ? 'Space' : 'a');
    results[words] = await page.evaluate(() => (window as unknown as { benchSamples: number[] }).benchSamples.slice());
    await page.close();
  }
  const small = median(results[500]);
  const large = median(results[50000]);
  console.log(`500 words:    median ${small.toFixed(2)} ms, p95 ${p95(results[500]).toFixed(2)} ms (${results[500].length} keys)`);
  console.log(`50,000 words: median ${large.toFixed(2)} ms, p95 ${p95(results[50000]).toFixed(2)} ms (${results[50000].length} keys)`);
  console.log(`ratio ${(large / small).toFixed(2)}x (budget 2x); median under one frame (16 ms): ${large < 16 ? 'yes' : 'NO'}`);
} finally {
  await browser.close();
  await server.stop();
  fs.rmSync(out, { recursive: true, force: true });
}
