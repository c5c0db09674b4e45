// Store "prompt-agent": runs a prompt's agents over its results. It keeps no state of its own;
// all progress lives on the result record.
import { defineStore } from 'pinia';
import { createPromptAgentRunner, createPromptAgentRequest, shouldIgnoreAgentResult } from '../lib/prompt/agents';
import type { PromptAgent, PromptRequest, PromptResultRecord } from '../lib/prompt/records';
import { usePromptsStore } from './prompts';

export const usePromptAgentStore = defineStore('prompt-agent', () => {
  const runner = createPromptAgentRunner({
    getAgent: (id) => (usePromptsStore().promptAgents as unknown as PromptAgent[]).find((a) => a.id === id),
    promptInternalStreaming: (request) => usePromptsStore().promptInternalStreaming(request),
    calculateDiffs: (request, result) => usePromptsStore().calculateDiffs(request, result),
  });
  return {
    ...runner,
    createPromptAgentRequest,
    shouldIgnoreAgentResult,
  } as typeof runner & {
    createPromptAgentRequest: typeof createPromptAgentRequest;
    shouldIgnoreAgentResult: typeof shouldIgnoreAgentResult;
  };
});

export type { PromptAgent, PromptRequest, PromptResultRecord };
