// Set up for every browser test file.
import { beforeEach } from 'vitest';
import { forgetScriptedAnswers } from './harness.ts';

beforeEach(({ onTestFailed }) => {
  onTestFailed(() => forgetScriptedAnswers());
});
