// Prompt agents: critics and refiners that rework a result after it arrived. The model calls
// and the diff are handed in, so the loops are tested without a network.
import type { PreviousAgentResult, PromptAgent, PromptRequest, PromptResultRecord, TextMessage } from './records';
import { clonePromptRequest } from './request';

export interface AgentRunPorts {
  getAgent(id: string): PromptAgent | null | undefined;
  promptInternalStreaming(request: PromptRequest): Promise<PromptResultRecord>;
  calculateDiffs(request: PromptRequest, result: PromptResultRecord): void;
}

export interface AgentRequestOptions {
  silent?: boolean;
  appendMessages?: TextMessage[];
  text?: PromptRequest['text'];
  contextTypes?: PromptRequest['contextTypes'];
  onOutput?: PromptRequest['onOutput'];
  onError?: (error: unknown) => void;
}

export function createPromptAgentRequest(
  request: PromptRequest,
  messages: TextMessage[],
  options: AgentRequestOptions,
  agent: PromptAgent,
): PromptRequest {
  const copy = clonePromptRequest(request, true);
  copy.silent = options.silent ?? true;
  copy.isPromptAgent = true;
  copy.promptAgent = agent;
  copy.agentMessages = messages.map((m) => ({ ...m }));
  if (options.appendMessages) copy.appendMessages = options.appendMessages;
  if (options.text) copy.text = options.text;
  if (options.contextTypes) copy.contextTypes = options.contextTypes;
  if (options.onOutput) copy.onOutput = options.onOutput;
  return copy;
}

export function shouldIgnoreAgentResult(text: string | null | undefined, agent: Partial<Pick<PromptAgent, 'ignoreResultText'>>): boolean {
  let a = (text ?? '').trim().toLowerCase();
  if (a.startsWith('"') || a.startsWith("'")) a = a.slice(1);
  if (a.endsWith('"') || a.endsWith("'")) a = a.slice(0, -1);
  const b = (agent.ignoreResultText ?? 'OK').trim().toLowerCase();
  return a === b;
}

export function addPreviousAgentResult(result: PromptResultRecord, agent: PromptAgent): void {
  const previous: PreviousAgentResult = {
    title: 'Result before ' + agent.title,
    request: result.request,
    prompt: result.prompt,
    text: result.text,
    originalText: result.originalText,
    diff: result.diff === undefined ? undefined : JSON.parse(JSON.stringify(result.diff)),
    meta: result.meta,
    type: result.type,
    waitingForResponse: result.waitingForResponse,
    contextTypes: result.contextTypes,
    parametersValue: result.parametersValue,
    userInputs: result.userInputs,
    collapsed: false,
  };
  (result.prevResults ??= []).push(previous);
}

const aborted = (request: PromptRequest) => request.abortController?.signal.aborted === true;

export function createPromptAgentRunner(ports: AgentRunPorts) {
  async function executeAgentPrompt(request: PromptRequest, options: AgentRequestOptions = {}) {
    try {
      return await ports.promptInternalStreaming(request);
    } catch (error) {
      options.onError?.(error);
      throw error;
    }
  }

  const stopped = (request: PromptRequest, result: PromptResultRecord) => aborted(request) || result.analysisByAgentAborted === true;

  function takeRewrite(request: PromptRequest, result: PromptResultRecord, rewrite: PromptResultRecord, agent: PromptAgent) {
    addPreviousAgentResult(result, agent);
    result.text = rewrite.text;
    result.originalText = rewrite.originalText;
    ports.calculateDiffs(request, result);
  }

  async function runCriticAgent(request: PromptRequest, result: PromptResultRecord, agent: PromptAgent): Promise<void> {
    const iterations = agent.maxRuns || 5;
    const history: TextMessage[] = [];
    for (let a = 1; a <= iterations; a++) {
      if (result.analysisByAgentAborted) return;
      result.analysingByAgentMessage = agent.title + ': Evaluating...';
      const judgeRequest = createPromptAgentRequest(
        request,
        [...history, { type: 'assistant', text: result.originalText }, { type: 'user', text: agent.prompt }],
        agent as AgentRequestOptions,
        agent,
      );
      judgeRequest.isInstructionGeneratorRequest = true;
      const judgement = await executeAgentPrompt(judgeRequest);
      if (stopped(request, result)) return;
      if (shouldIgnoreAgentResult(judgement.originalText, agent)) {
        result.analysingByAgentMessage = agent.title + ': Content approved, no changes needed.';
        return;
      }
      result.analysingByAgentMessage = agent.title + ': Iter ' + a + '/' + iterations + ' - Working...';
      history.push({ type: 'assistant', text: result.originalText }, { type: 'user', text: judgement.originalText });
      const rewrite = await executeAgentPrompt(createPromptAgentRequest(request, history, agent as AgentRequestOptions, agent));
      if (stopped(request, result)) return;
      takeRewrite(request, result, rewrite, agent);
    }
  }

  async function runRefinerAgent(request: PromptRequest, result: PromptResultRecord, agent: PromptAgent): Promise<void> {
    const iterations = agent.allowMultipleRuns === true && agent.maxRuns ? agent.maxRuns : 1;
    const history: TextMessage[] = [];
    for (let a = 1; a <= iterations; a++) {
      if (stopped(request, result)) return;
      result.analysingByAgentMessage = agent.title + ': Run ' + a + '/' + iterations + ' - Working...';
      history.push({ type: 'assistant', text: result.originalText }, { type: 'user', text: agent.prompt });
      const answer = await executeAgentPrompt(createPromptAgentRequest(request, history, agent as AgentRequestOptions, agent));
      if (stopped(request, result)) return;
      if (shouldIgnoreAgentResult(answer.originalText, agent)) {
        result.analysingByAgentMessage = agent.title + ': Content refined successfully (' + a + ' runs).';
        return;
      }
      takeRewrite(request, result, answer, agent);
    }
  }

  async function runAgentsOnPromptResult(request: PromptRequest, result: PromptResultRecord): Promise<void> {
    for (const link of request.prompt.agents ?? []) {
      const agent = link.agentId ? ports.getAgent(link.agentId) : null;
      if (!agent) continue;
      if (aborted(request)) return;
      result.analysingByAgent = agent;
      result.analysingByAgentMessage = agent.title + ' is analysing...';
      try {
        if (agent.type === 'Refiner') await runRefinerAgent(request, result, agent);
        else if (agent.type === 'Critic') await runCriticAgent(request, result, agent);
      } finally {
        result.analysingByAgent = null;
        result.analysingByAgentMessage = null;
      }
    }
  }

  return { runAgentsOnPromptResult, runCriticAgent, runRefinerAgent, executeAgentPrompt };
}
