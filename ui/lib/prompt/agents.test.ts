import { describe, expect, it } from 'vitest';
import { createPromptAgentRunner, shouldIgnoreAgentResult } from './agents';
import type { PromptAgent, PromptRequest, PromptResultRecord, TextMessage } from './records';
import { promptSketch } from '../../test-support/records';

function fakeRun(answers: string[], agents: PromptAgent[]) {
  const sent: { messages: TextMessage[]; silent?: boolean; judge?: boolean }[] = [];
  let diffs = 0;
  const runner = createPromptAgentRunner({
    getAgent: (id) => agents.find((a) => a.id === id),
    promptInternalStreaming: async (request: PromptRequest) => {
      sent.push({ messages: request.agentMessages ?? [], silent: request.silent, judge: request.isInstructionGeneratorRequest });
      const text = answers.shift() ?? 'OK';
      return { text, originalText: text } as PromptResultRecord;
    },
    calculateDiffs: () => {
      diffs++;
    },
  });
  const request: PromptRequest = {
    prompt: promptSketch({ id: 'p', agents: agents.map((a) => ({ agentId: a.id })).concat([{ agentId: 'deleted' }]) }),
    text: 'in',
    abortController: new AbortController(),
  };
  const result = { text: 'draft', originalText: 'draft', request, prompt: request.prompt, meta: null, type: 'text', waitingForResponse: false, collapsed: false } as PromptResultRecord;
  return { runner, sent, request, result, diffs: () => diffs };
}

const critic = (over: Partial<PromptAgent> = {}): PromptAgent => ({ id: 'c', title: 'Critic', type: 'Critic', prompt: 'Judge it', ignoreResultText: 'OK', ...over });
const refiner = (over: Partial<PromptAgent> = {}): PromptAgent => ({ id: 'r', title: 'Polish', type: 'Refiner', prompt: 'Improve it', ignoreResultText: 'OK', ...over });

describe('approval answers', () => {
  it.each<[string, string | null, boolean]>([
    ['ok', 'ok', true],
    ['spaces and case', '  Ok ', true],
    ['double quotes', '"OK"', true],
    ['single quotes', "'ok'", true],
    ['with a full stop', 'OK.', false],
    ['other text', 'Needs work', false],
    ['nothing', null, false],
  ])('%s', (_n, text, expected) => {
    expect(shouldIgnoreAgentResult(text, { ignoreResultText: 'OK' })).toBe(expected);
  });
  it('falls back to "OK"', () => {
    expect(shouldIgnoreAgentResult('ok', {})).toBe(true);
  });
});

describe('critic', () => {
  it('leaves an approved result untouched', async () => {
    const f = fakeRun(['  "ok" '], [critic()]);
    await f.runner.runAgentsOnPromptResult(f.request, f.result);
    expect(f.result.text).toBe('draft');
    expect(f.result.prevResults).toBeUndefined();
    expect(f.sent).toHaveLength(1);
    expect(f.sent[0]).toEqual({
      messages: [
        { type: 'assistant', text: 'draft' },
        { type: 'user', text: 'Judge it' },
      ],
      silent: true,
      judge: true,
    });
    expect(f.result.analysingByAgent).toBeNull();
  });

  it('judges and rewrites at most 5 times without a run count', async () => {
    const answers = Array.from({ length: 20 }, (_, i) => (i % 2 === 0 ? `critique ${i}` : `rewrite ${i}`));
    const f = fakeRun(answers, [critic()]);
    await f.runner.runAgentsOnPromptResult(f.request, f.result);
    expect(f.sent).toHaveLength(10);
    expect(f.result.text).toBe('rewrite 9');
    expect(f.result.prevResults).toHaveLength(5);
    expect(f.result.prevResults![0]).toMatchObject({ title: 'Result before Critic', text: 'draft' });
    expect(f.diffs()).toBe(5);
    // the rewrite request carries the history of answers and critiques
    expect(f.sent[1].messages).toEqual([
      { type: 'assistant', text: 'draft' },
      { type: 'user', text: 'critique 0' },
    ]);
    expect(f.sent[1].judge).toBeUndefined();
  });

  it('stops when the writer aborts the agents', async () => {
    const f = fakeRun(['bad', 'better', 'bad again'], [critic()]);
    const original = f.runner.runCriticAgent;
    f.result.analysisByAgentAborted = false;
    const run = original(f.request, f.result, critic());
    f.result.analysisByAgentAborted = true;
    await run;
    expect(f.sent.length).toBeLessThanOrEqual(2);
  });
});

describe('refiner', () => {
  it('runs once unless several runs are allowed', async () => {
    const f = fakeRun(['better', 'best', 'even'], [refiner({ allowMultipleRuns: false, maxRuns: 3 })]);
    await f.runner.runAgentsOnPromptResult(f.request, f.result);
    expect(f.sent).toHaveLength(1);
    expect(f.result.text).toBe('better');
  });

  it('keeps the first rewrite when the second run approves it', async () => {
    const f = fakeRun(['better', 'OK'], [refiner({ allowMultipleRuns: true, maxRuns: 3 })]);
    await f.runner.runAgentsOnPromptResult(f.request, f.result);
    expect(f.result.text).toBe('better');
    expect(f.result.prevResults).toHaveLength(1);
    expect(f.result.prevResults![0].title).toBe('Result before Polish');
    expect(f.sent[1].messages).toEqual([
      { type: 'assistant', text: 'draft' },
      { type: 'user', text: 'Improve it' },
      { type: 'assistant', text: 'better' },
      { type: 'user', text: 'Improve it' },
    ]);
  });

  it('runs nothing once the request is stopped', async () => {
    const f = fakeRun(['better'], [refiner()]);
    f.request.abortController!.abort();
    await f.runner.runAgentsOnPromptResult(f.request, f.result);
    expect(f.sent).toHaveLength(0);
  });
});
