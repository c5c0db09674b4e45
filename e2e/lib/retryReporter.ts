// Notes every test that passed only on its retry, with how it failed the first time, in the file the
// runner names (TOLVANE_E2E_RETRIES): the runner lists them at the end as flaky.
import fs from 'node:fs';
import path from 'node:path';
import type { Reporter, TestCase } from 'vitest/node';
import { repoRoot } from './bundle.ts';

const MESSAGE_LINES = 12;

export default class RetryReporter implements Reporter {
  onTestCaseResult(testCase: TestCase): void {
    const log = process.env.TOLVANE_E2E_RETRIES;
    if (!log || !testCase.diagnostic()?.flaky) return;
    const first = testCase.result().errors?.[0];
    // where in our own code it failed: the first stack frame outside node_modules
    const frame = first?.stack?.split('\n').find((line) => /^\s+at /.test(line) && !line.includes('node_modules'));
    const message = (first?.message ?? 'no error recorded').replace(/\x1b\[[0-9;]*m/g, '');
    const failure = [...message.split('\n').slice(0, MESSAGE_LINES), frame?.trim()].filter(Boolean).join('\n');
    const entry = { file: path.relative(repoRoot, testCase.module.moduleId), test: testCase.fullName, failure };
    fs.appendFileSync(log, `${JSON.stringify(entry)}\n`);
  }
}
