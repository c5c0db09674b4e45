// The independent project agent: the whole page goes to a tool-capable model, each `modify` call
// becomes a proposal the writer decides on, and the page goes again until the model stops.
import type { ProjectAgent } from '../../lib/types';
import type { PromptResultRecord, TextMessage } from '../../lib/prompt/records';
import { clonePromptRequest } from '../../lib/prompt/request';
import { cutText } from '../../lib/agent/projectParagraphs';
import {
  executeIndependentAgentTool as runTool,
  findPositionsForHtmlMatch as findPositions,
  getIndependentAgentTools,
  type IndependentToolOutcome,
  type ModifyOutcome,
} from '../../lib/agent/independentTools';
import { AGENT_ICONS, type ProjectAgentCore } from './projectAgents';

const { ROCKET, WARN, PENCIL, CHECK, CROSS, STOP, CYCLE } = AGENT_ICONS;

interface ToolCall {
  id: string;
  function: { name: string; arguments: string };
}
interface Reply {
  content?: string | null;
  tool_calls?: ToolCall[] | null;
}

export const SKIPPED_TEXT = 'Modification was SKIPPED by user. Do not suggest this exact change again!';
export const ACCEPTED_TEXT = 'Successfully modified the document. User ACCEPTED the change.';
export const NOT_APPLIED_TEXT =
  'The modification was NOT applied: the old_string is no longer in the document (it changed meanwhile). Work from the current document.';

export function createIndependentAgentActions(core: ProjectAgentCore) {
  const { state, ports } = core;

  function generateFullFileAsHtml(): string {
    return core.runPageHtml() ?? '';
  }

  function errorText(error: unknown): string {
    return (error as Error)?.message || 'Unknown error';
  }

  async function processIndependentAgent(agent: ProjectAgent): Promise<void> {
    const token = core.runToken();
    for (;;) {
      const html = generateFullFileAsHtml();
      if (html.trim() === '') {
        core.clearProjectAgent();
        return;
      }
      const lines = html.split('\n').filter((line) => line.trim() !== '').length;
      core.addActionToHistory(`${ROCKET} Agent started`, { type: 'start', agentName: agent.title, documentLength: lines + ' paragraphs' }, true);
      core.updateAgentStatus('Analyzing document...');
      try {
        const result = await executeIndependentAgentPrompt(html);
        await processIndependentAgentResult(result, token);
      } catch (error) {
        // a stop while the model was asked ends the run as the stop said, not as a failure
        if (!core.isCurrentRun(token)) return;
        core.addActionToHistory(`${WARN} Error occurred`, { type: 'error', error: errorText(error) });
        core.updateAgentStatus('Error occurred');
        core.clearProjectAgent();
        return;
      }
      if (!core.isCurrentRun(token) || !continueIndependentAgent()) return;
    }
  }

  async function executeIndependentAgentPrompt(html: string): Promise<PromptResultRecord | undefined> {
    const base = state.projectAgentCurrentPromptRequest;
    if (!base) throw new Error('No agent request');
    const request = clonePromptRequest(base);
    state.projectAgentCurrentPromptRequest = request;
    request.userPrompt = html;
    request.text = html;
    request.isProjectAgent = true;
    request.isIndependentAgent = true;
    request.abortController = new AbortController();
    request.silent = true;
    request.contextTypes = state.projectAgentContext;
    request.tools = getIndependentAgentTools();
    request.useRawHtml = true;
    if (state.independentAgentChatHistory.length) request.appendMessages = [...state.independentAgentChatHistory];
    const token = core.runToken();
    try {
      return await ports.promptInternalSimple(request);
    } catch (error) {
      if (core.isCurrentRun(token)) core.clearProjectAgent();
      throw error;
    }
  }

  function executeIndependentAgentTool(call: ToolCall): IndependentToolOutcome {
    let args: Record<string, unknown>;
    try {
      args = JSON.parse(call.function.arguments || '{}') as Record<string, unknown>;
    } catch {
      return { error: 'Invalid tool arguments: not valid JSON' };
    }
    return runTool(call.function.name, args ?? {}, { pageHtml: core.runPageHtml(), doc: ports.editorDoc() });
  }

  function toolMessage(call: ToolCall, text: string): TextMessage {
    return { type: 'tool', name: 'modify', toolCallId: call.id, text };
  }

  async function processIndependentAgentResult(result: PromptResultRecord | undefined, token = core.runToken()): Promise<void> {
    if (!core.isCurrentRun(token)) return;
    const choices = (result?.completionResponse as { choices?: { message?: Reply }[] } | undefined)?.choices;
    if (!result || state.projectAgentUserAborted || !choices?.length) {
      core.clearProjectAgent();
      return;
    }
    const message = choices[0].message ?? {};
    const calls = message.tool_calls ?? [];
    if (!calls.length) {
      core.addActionToHistory(`${WARN} No actions suggested`, { type: 'no_actions', reason: 'AI did not suggest any modifications' });
      core.updateAgentStatus('No actions to perform');
      core.clearProjectAgent();
      return;
    }
    state.independentAgentChatHistory.push({ type: 'assistant', text: message.content ?? '', toolCalls: calls });
    for (const call of calls) {
      if (!state.projectAgentProcessing || !core.isCurrentRun(token)) return;
      const outcome = executeIndependentAgentTool(call);
      if (!('success' in outcome) || !outcome.success) {
        const error = (outcome as { error?: string }).error || 'Unknown error';
        state.independentAgentChatHistory.push(toolMessage(call, 'Error: ' + error));
        core.addActionToHistory(`${WARN} Tool execution error`, { type: 'tool_error', toolName: call.function.name, error });
        core.updateAgentStatus('Error: ' + error);
        continue;
      }
      if (outcome.action === 'stop') {
        core.addActionToHistory(`${STOP} Agent finished his work`, { type: 'stop', reasoning: outcome.reasoning }, true);
        core.updateAgentStatus('Completed');
        core.clearProjectAgent();
        return;
      }
      const decision = await propose(outcome, result);
      if (decision === 'stopped') return;
      let text: string;
      if (decision === 'accepted') {
        text = ACCEPTED_TEXT;
        core.addActionToHistory(`${CHECK} User accepted change`, { type: 'user_accept' });
      } else if (decision === 'not_applied') {
        text = NOT_APPLIED_TEXT;
        core.addActionToHistory(`${WARN} Change not applied`, { type: 'not_applied', reason: 'The text to replace is no longer in the page' });
      } else if (decision === 'skipped') {
        text = SKIPPED_TEXT;
        core.addActionToHistory(`${CROSS} User skipped change`, { type: 'user_skip' });
      } else {
        text = `User provided feedback on the modification: "${decision.feedback}". Please revise the modification based on this feedback.`;
      }
      state.independentAgentChatHistory.push(toolMessage(call, text));
      state.confirmationWidgetData = null;
    }
  }

  async function propose(outcome: ModifyOutcome, result: PromptResultRecord) {
    core.addActionToHistory(`${PENCIL} Suggested modification`, {
      type: 'suggest',
      action: outcome.action,
      reasoning: outcome.reasoning,
      preview: cutText(outcome.newContent, 100),
    });
    core.updateAgentStatus('Waiting for user confirmation...');
    state.confirmationWidgetData = {
      agentTitle: state.projectAgent?.title ?? '',
      paragraphRange: { from: outcome.from, to: outcome.to },
      originalText: outcome.oldContent,
      conversationMessages: [...state.independentAgentChatHistory],
      isStreaming: false,
      originalAiSuggestion: outcome.newContent,
      aiSuggestion: outcome.newContent,
      promptResult: result,
      isIndependentAgent: true,
      reasoning: outcome.reasoning,
      toolCallResult: outcome,
    };
    core.manageParagraphDecoration(state.confirmationWidgetData.paragraphRange, 'awaiting_confirmation');
    const decision = await core.openWait();
    if (decision !== 'stopped' && state.confirmationWidgetData) {
      core.manageParagraphDecoration(state.confirmationWidgetData.paragraphRange, 'remove');
    }
    return decision;
  }

  function continueIndependentAgent(): boolean {
    if (!state.projectAgentProcessing || state.projectAgentUserAborted) return false;
    state.independentAgentChatHistory.push({ type: 'user', text: generateFullFileAsHtml() });
    core.addActionToHistory(`${CYCLE} Continuing to next task`, { type: 'continue' });
    core.updateAgentStatus('Looking for next task...');
    return true;
  }

  return {
    processIndependentAgent,
    executeIndependentAgentPrompt,
    processIndependentAgentResult,
    continueIndependentAgent,
    getIndependentAgentTools,
    executeIndependentAgentTool,
    generateFullFileAsHtml,
    findPositionsForHtmlMatch: (index: number, length: number) => findPositions(ports.editorDoc(), ports.pageHtml(), index, length),
  };
}
