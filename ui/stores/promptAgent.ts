// Store "prompt-agent": runs a prompt's agents over its results. It keeps no state of its own;
// all progress lives on the result record. The agents and their engine come through its ports.
import { defineStore } from 'pinia';
import { createPromptAgentRunner, createPromptAgentRequest, shouldIgnoreAgentResult } from '../lib/prompt/agents';
import type { PromptAgent, PromptRequest, PromptResultRecord } from '../lib/prompt/records';
import { promptAgentPorts } from './promptAgent.ports';

export const usePromptAgentStore = defineStore('prompt-agent', () => {
  const runner = createPromptAgentRunner({
    getAgent: (id) => promptAgentPorts.get().getAgent(id),
    promptInternalStreaming: (request) => promptAgentPorts.get().promptInternalStreaming(request),
    calculateDiffs: (request, result) => promptAgentPorts.get().calculateDiffs(request, result),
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
