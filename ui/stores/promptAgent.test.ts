// @vitest-environment jsdom
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { createPinia, setActivePinia } from 'pinia';
import { startProviders, type Providers } from '../../stand-ins/providers/index.ts';
import { usePromptsStore } from './prompts';
import { usePromptAgentStore } from './promptAgent';
import type { PromptResultRecord } from '../lib/prompt/records';

let p: Providers;
beforeAll(async () => {
  p = await startProviders({ port: 0, ollamaPort: 0, lmStudioPort: 0 });
});
afterAll(async () => p.close());
beforeEach(() => {
  p.reset();
  setActivePinia(createPinia());
});

describe('prompt agents in the store', () => {
  it('refines a streamed result with the agent named by the prompt', async () => {
    const prompts = usePromptsStore();
    prompts.models = [
      { id: 'lm', name: 'LM', modelName: 'local-model', type: 'lmstudio', enabled: true, downloaded: true, args: { url: p.lmStudioUrl + '/' }, defaultMaxTokens: 100 },
    ] as never;
    prompts.promptAgents = [
      { id: 'ag', title: 'Polisher', type: 'Refiner', prompt: 'Polish it', ignoreResultText: 'OK', allowMultipleRuns: true, maxRuns: 2 },
    ] as never;
    p.script('lmstudio', { text: 'rough draft' }, { text: 'polished draft' }, { text: 'OK' });
    const prompt = {
      id: 'p', enabled: true, title: 'Write', modelId: 'lm', promptType: 'general', overrideSystemPrompt: true,
      systemPrompt: 'Sys', userPrompt: '$selection', overridePromptTimes: '1', agents: [{ id: 'l1', agentId: 'ag' }],
    };
    const result = (await prompts.promptMultiple({ prompt, text: 'input' } as never)) as PromptResultRecord;
    expect(usePromptAgentStore().shouldIgnoreAgentResult(' ok ', { ignoreResultText: 'OK' })).toBe(true);
    expect(result.text).toBe('polished draft');
    expect(result.prevResults?.map((r) => [r.title, r.text])).toEqual([['Result before Polisher', 'rough draft']]);
    expect(result.analysingByAgent).toBeNull();
    // the agent requests are not listed, only the result
    const tab = prompts.tabData[1];
    expect(tab.promptResultsHistory.flat()).toHaveLength(1);
    const second = p.requests('lmstudio')[1].body as { messages: { role: string; content: string }[] };
    expect(second.messages).toEqual([
      { role: 'system', content: 'Sys' },
      { role: 'user', content: 'input' },
      { role: 'assistant', content: 'rough draft' },
      { role: 'user', content: 'Polish it' },
    ]);
    expect(prompts.lastPrompts).toHaveLength(3);
  });
});
