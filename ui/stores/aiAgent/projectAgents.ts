// The project agents of the store "ai-agent": the run state, the proposal the writer decides on,
// and the paragraph agent. The editor, the prompt engine and the page come in through
// ProjectAgentPorts, so the loop is tested without a browser.
import { markRaw } from 'vue';
import type { Node as PMNode } from '@tiptap/pm/model';
import type { Mapping } from '@tiptap/pm/transform';
import type { ProjectAgent } from '../../lib/types';
import type { ContextItem, EnginePrompt, OnOutput, PromptRequest, PromptResultRecord, TextMessage } from '../../lib/prompt/records';
import { clonePromptRequest } from '../../lib/prompt/request';
import {
  cutText,
  findNextParagraph,
  paragraphAt,
  paragraphIdentitiesIn,
  ParagraphTracker,
  shouldIgnoreAgentResult,
  type AgentParagraphItem,
} from '../../lib/agent/projectParagraphs';
import type { ModifyOutcome } from '../../lib/agent/independentTools';
import { agentPassage } from '../../lib/agent/agentMarkup';

export interface ParagraphRange {
  from: number;
  to: number;
}

export interface ConfirmationWidgetData {
  agentTitle: string;
  paragraphRange: ParagraphRange;
  originalText: string;
  nodeId?: string;
  conversationMessages: TextMessage[];
  isStreaming: boolean;
  aiSuggestion: string;
  originalAiSuggestion: string;
  promptResult: PromptResultRecord | null;
  executingPromptRequest?: PromptRequest | null;
  isIndependentAgent?: boolean;
  reasoning?: string;
  toolCallResult?: ModifyOutcome;
}

/** "not_applied": accepted, but the change could not be made (its passage is gone from the page). */
export type ConfirmationDecision = 'accepted' | 'not_applied' | 'skipped' | 'stopped' | { result: 'feedback'; feedback: string };

export interface AgentActionHistoryEntry {
  timestamp: string;
  action: string;
  details: Record<string, unknown>;
  [field: string]: unknown;
}

export interface ProjectAgentState {
  projectAgent: ProjectAgent | null;
  projectAgentProcessing: boolean;
  projectAgentContext: ContextItem[] | null;
  projectAgentCurrentPromptRequest: PromptRequest | null;
  projectAgentCurrentProcessingParagraphItem: AgentParagraphItem | null;
  projectAgentSkippedParagraphs: Set<string>;
  projectAgentUserAborted: boolean;
  independentAgentChatHistory: TextMessage[];
  confirmationWidgetData: ConfirmationWidgetData | null;
  currentConfirmationPromise: { resolve: (decision: ConfirmationDecision) => void } | null;
  agentActionHistory: AgentActionHistoryEntry[];
  agentStatus: string | null;
}

export function createProjectAgentState(): ProjectAgentState {
  return {
    projectAgent: null,
    projectAgentProcessing: false,
    projectAgentContext: null,
    projectAgentCurrentPromptRequest: null,
    projectAgentCurrentProcessingParagraphItem: null,
    projectAgentSkippedParagraphs: new Set(),
    projectAgentUserAborted: false,
    independentAgentChatHistory: [],
    confirmationWidgetData: null,
    currentConfirmationPromise: null,
    agentActionHistory: [],
    agentStatus: null,
  };
}

export interface ProjectAgentPorts {
  /** The live editor's document, or null without an editor. */
  editorDoc(): PMNode | null;
  /** Calls the listener with the mapping of every change to the editor's document. */
  onDocChange(listener: (mapping: Mapping) => void): () => void;
  /** The id of the page open in the editor, or null. */
  openPageId(): string | null;
  /** Calls the listener, before the editor shows it, when another page is opened or the editor goes away. */
  onPageSwitch(listener: () => void): () => void;
  blurEditor(): void;
  decorate(from: number, to: number, status: string): void;
  removeDecoration(from: number, to: number): void;
  clearDecorations(): void;
  /** Replaces the range with the HTML (schema-checked and sanitised); returns the inserted range. */
  replaceRange(from: number, to: number, html: string): ParagraphRange | null;
  /** Replaces the paragraph at the range with one holding the text as plain text. */
  replaceWithPlainParagraph(from: number, to: number, text: string): boolean;
  renderMarkdown(markdown: string): string;
  promptMultiple(request: PromptRequest): Promise<unknown>;
  promptInternalSimple(request: PromptRequest): Promise<PromptResultRecord | undefined>;
  /** The open page's HTML, or null without an open page. */
  pageHtml(): string | null;
  /** Stores new HTML in the open page, marks it dirty and shows it in the editor. */
  setPageHtml(html: string): void;
  findPrompt(id: string | null): EnginePrompt | null;
  /** Fills the prompt-run dialog with the request and the context to offer. */
  openRunDialog(request: PromptRequest, context: ContextItem[]): void;
  currentFileContext(): ContextItem;
  notify(message: string, kind: 'agent' | 'error'): void;
  localTime(): string;
}

const ROCKET = '\u{1F680}';
const CHECK = '\u2705';
const MEMO = '\u{1F4DD}';
const CYCLE = '\u{1F504}';
const GEAR = '\u2699\uFE0F';
const WARN = '\u26A0\uFE0F';
const NO = '\u{1F6AB}';
const PENCIL = '\u270F\uFE0F';
const CROSS = '\u274C';
const SPEECH = '\u{1F4AC}';
const STOP = '\u{1F6D1}';

export const AGENT_ICONS = { ROCKET, CHECK, CYCLE, WARN, PENCIL, CROSS, SPEECH, STOP };

export type ParagraphOutcome = ConfirmationDecision | 'error';

export function createProjectAgentActions(state: ProjectAgentState, ports: ProjectAgentPorts) {
  const tracker = new ParagraphTracker();
  let stopTracking: (() => void) | null = null;
  let settled = false;
  // Each run has its own token; the writer's stop or leaving the page moves it on, so that the
  // steps of a run still awaiting the model change nothing afterwards.
  let runToken = 0;
  let runPageId: string | null = null;

  function isCurrentRun(token: number): boolean {
    return token === runToken;
  }

  /** The run's page HTML, or null when its page is no longer the one open in the editor. */
  function runPageHtml(): string | null {
    return ports.openPageId() === runPageId ? ports.pageHtml() : null;
  }

  function track(): void {
    stopTracking?.();
    const stopMapping = ports.onDocChange((mapping) => {
      tracker.map(mapping);
      const data = state.confirmationWidgetData;
      if (data) {
        const from = mapping.map(data.paragraphRange.from, 1);
        const to = Math.max(from, mapping.map(data.paragraphRange.to, -1));
        data.paragraphRange = { from, to };
      }
    });
    const stopWatchingPage = ports.onPageSwitch(leavePage);
    stopTracking = () => {
      stopMapping();
      stopWatchingPage();
    };
  }

  /** Positions and proposals belong to the run's page: another page in the editor ends the run. */
  function leavePage(): void {
    if (!state.projectAgentProcessing) return;
    runToken++;
    ports.blurEditor();
    addActionToHistory(`${STOP} Agent stopped: the page it worked on was closed`, { type: 'page_closed' }, true);
    updateAgentStatus('Stopped: the page was closed');
    abortCurrentRequest();
    clearProjectAgent();
  }

  function addActionToHistory(action: string, details: Record<string, unknown> = {}, notify = false): void {
    state.agentActionHistory.push({ ...details, timestamp: ports.localTime(), action, details });
    if (notify) ports.notify(action, 'agent');
  }

  function updateAgentStatus(text: string | null): void {
    state.agentStatus = text;
  }

  function manageParagraphDecoration(range: Partial<ParagraphRange> | null | undefined, status: string): void {
    if (!range || typeof range.from !== 'number' || typeof range.to !== 'number') {
      console.warn('Invalid decoration positions:', range);
      return;
    }
    if (status === 'remove') ports.removeDecoration(range.from, range.to);
    else ports.decorate(range.from, range.to, status);
  }

  /** The paragraph's range now, found by its identity. */
  function findParagraphByNodeId(nodeId: string | null | undefined): { node: PMNode; from: number; to: number } | null {
    const doc = ports.editorDoc();
    if (!doc || !nodeId) return null;
    const pos = tracker.positionOf(nodeId);
    const node = paragraphAt(doc, pos);
    return node && pos !== null ? { node, from: pos, to: pos + node.nodeSize } : null;
  }

  function currentItemRange(): ParagraphRange | null {
    const item = state.projectAgentCurrentProcessingParagraphItem;
    if (!item) return null;
    const found = findParagraphByNodeId(item.nodeId);
    return found ? { from: found.from, to: found.to } : null;
  }

  function removeCurrentItemDecoration(): boolean {
    const range = currentItemRange();
    if (!range) return false;
    manageParagraphDecoration(range, 'remove');
    return true;
  }

  function abortCurrentRequest(): void {
    state.projectAgentCurrentPromptRequest?.abortController?.abort();
  }

  function openWait(): Promise<ConfirmationDecision> {
    settled = false;
    return new Promise((resolve) => {
      state.currentConfirmationPromise = { resolve };
    });
  }

  function completeWait(decision: ConfirmationDecision): void {
    const wait = state.currentConfirmationPromise;
    state.currentConfirmationPromise = null;
    wait?.resolve(decision);
  }

  function clearProjectAgent(): void {
    removeCurrentItemDecoration();
    state.projectAgent = null;
    state.projectAgentProcessing = false;
    state.projectAgentUserAborted = false;
    state.projectAgentCurrentPromptRequest = null;
    state.projectAgentSkippedParagraphs = new Set();
    state.projectAgentCurrentProcessingParagraphItem = null;
    state.independentAgentChatHistory = [];
    completeWait('stopped');
    ports.clearDecorations();
    state.confirmationWidgetData = null;
    stopTracking?.();
    stopTracking = null;
    tracker.clear();
  }

  function openProjectAgent(agent: ProjectAgent): void {
    const prompt = ports.findPrompt(agent.promptId);
    if (!prompt) {
      ports.notify(`The agent "${agent.title}" has no prompt to run.`, 'error');
      return;
    }
    const context = state.projectAgentContext ?? [ports.currentFileContext()];
    ports.openRunDialog(
      { prompt, text: '', clear: false, agent, promptTimes: 1, isProjectAgent: true, abortController: new AbortController() },
      context,
    );
  }

  function confirmProjectAgent(request: PromptRequest): void {
    if (!ports.editorDoc()) {
      clearProjectAgent();
      return;
    }
    runToken++;
    runPageId = ports.openPageId();
    state.projectAgentContext = request.contextTypes ? [...request.contextTypes] : null;
    state.projectAgentProcessing = true;
    state.projectAgentCurrentPromptRequest = clonePromptRequest(request, true);
    state.projectAgentUserAborted = false;
    state.projectAgent = request.agent as ProjectAgent;
    state.agentActionHistory = [];
    state.agentStatus = null;
    ports.clearDecorations();
    state.projectAgentSkippedParagraphs = new Set();
    track();
    const agent = state.projectAgent;
    if (agent.isIndependent) {
      void independent.processIndependentAgent(agent);
      return;
    }
    addActionToHistory(
      `${ROCKET} Agent started`,
      { type: 'start', agentName: agent.title, searchPrefix: agent.searchPrefix, mode: 'paragraph_based' },
      true,
    );
    updateAgentStatus('Looking for paragraphs to process...');
    void processNextParagraph(agent);
  }

  function findNext(agent: ProjectAgent): AgentParagraphItem | null {
    const doc = ports.editorDoc();
    if (!doc) return null;
    const item = findNextParagraph(doc, agent.searchPrefix, tracker, state.projectAgentSkippedParagraphs);
    return item ? { ...item, node: markRaw(item.node) } : null;
  }

  async function processNextParagraph(agent: ProjectAgent): Promise<void> {
    const token = runToken;
    for (;;) {
      const item = findNext(agent);
      if (!item) {
        addActionToHistory(`${CHECK} All paragraphs processed`, { type: 'completed', reason: 'No more paragraphs found to process' }, true);
        updateAgentStatus('Completed');
        clearProjectAgent();
        return;
      }
      addActionToHistory(`${MEMO} Found paragraph to process`, {
        type: 'found_paragraph',
        paragraphId: item.nodeId,
        instruction: cutText(item.instruction, 100),
      });
      updateAgentStatus('Processing paragraph: ' + item.instruction.slice(0, 50) + '...');
      const outcome = await runAgentOnParagraph(agent, item);
      if (outcome === 'stopped' || outcome === 'error' || !state.projectAgentProcessing || !isCurrentRun(token)) return;
      addActionToHistory(`${CYCLE} Looking for next paragraph`, { type: 'continue' });
      updateAgentStatus('Looking for next paragraph...');
    }
  }

  function paragraphHandler(withIgnoreRule: boolean): OnOutput {
    return (text, _piece, done, failed, request, result) => {
      const data = state.confirmationWidgetData;
      if (state.projectAgentUserAborted || settled || !data || request.isInstructionGeneratorRequest) return;
      data.isStreaming = true;
      data.executingPromptRequest = request;
      data.promptResult = result;
      const agentPass = !!request.promptAgent;
      if (!agentPass) data.aiSuggestion = text;
      if (!done) return;
      data.isStreaming = false;
      if (failed || state.projectAgentUserAborted) return;
      if (agentPass && shouldIgnoreAgentResult(text, request.promptAgent?.ignoreResultText)) return;
      data.aiSuggestion = text;
      const item = state.projectAgentCurrentProcessingParagraphItem;
      const range = currentItemRange() ?? data.paragraphRange;
      if (withIgnoreRule) {
        if (!data.originalAiSuggestion) data.originalAiSuggestion = text;
        if (shouldIgnoreAgentResult(text, state.projectAgent?.ignoreResultText)) {
          addActionToHistory(`${NO} Suggestion ignored`, { type: 'ignored', paragraphId: item?.nodeId, reason: 'Agent returned ignore text' });
          abortCurrentRequest();
          if (item) state.projectAgentSkippedParagraphs.add(item.nodeId);
          manageParagraphDecoration(range, 'remove');
          settled = true;
          completeWait('skipped');
          return;
        }
        addActionToHistory(`${PENCIL} Suggested change`, { type: 'suggest', paragraphId: item?.nodeId, preview: cutText(text, 100) });
        updateAgentStatus('Waiting for user confirmation...');
      }
      manageParagraphDecoration(range, 'awaiting_confirmation');
    };
  }

  async function executeProjectAgentPrompt(onOutput: OnOutput): Promise<unknown> {
    const base = state.projectAgentCurrentPromptRequest;
    if (!base) throw new Error('No agent request');
    const request = clonePromptRequest(base);
    request.abortController = new AbortController();
    state.projectAgentCurrentPromptRequest = request;
    const data = state.confirmationWidgetData;
    request.isProjectAgent = true;
    request.silent = true;
    request.text = state.projectAgentCurrentProcessingParagraphItem?.instruction ?? '';
    request.contextTypes = state.projectAgentContext;
    if (data && data.conversationMessages.length) request.appendMessages = [...data.conversationMessages];
    request.onOutput = onOutput;
    if (data) data.isStreaming = true;
    const token = runToken;
    try {
      return await ports.promptMultiple(request);
    } catch (error) {
      if (!isCurrentRun(token)) throw error;
      addActionToHistory(`${WARN} Error in prompt execution`, { type: 'prompt_error', error: (error as Error)?.message ?? String(error) });
      updateAgentStatus('Error occurred');
      clearProjectAgent();
      throw error;
    }
  }

  async function runAgentOnParagraph(agent: ProjectAgent, item: AgentParagraphItem): Promise<ParagraphOutcome> {
    state.projectAgentCurrentProcessingParagraphItem = item;
    addActionToHistory(`${GEAR} Processing paragraph`, { type: 'processing', paragraphId: item.nodeId, instruction: cutText(item.instruction, 100) });
    updateAgentStatus('Processing: ' + item.instruction.slice(0, 50) + '...');
    manageParagraphDecoration(item, 'processing');
    state.confirmationWidgetData = {
      agentTitle: agent.title,
      paragraphRange: { from: item.from, to: item.to },
      originalText: item.text,
      nodeId: item.nodeId,
      conversationMessages: [],
      isStreaming: true,
      originalAiSuggestion: '',
      aiSuggestion: '',
      promptResult: null,
    };
    const decision = openWait();
    const token = runToken;
    try {
      const result = await executeProjectAgentPrompt(paragraphHandler(true));
      if (state.confirmationWidgetData && result && typeof result === 'object' && 'originalText' in (result as object)) {
        state.confirmationWidgetData.promptResult = result as PromptResultRecord;
      }
    } catch (error) {
      if (!isCurrentRun(token)) return 'stopped';
      addActionToHistory(`${WARN} Error occurred`, { type: 'error', paragraphId: item.nodeId, error: (error as Error)?.message || 'Unknown error' });
      updateAgentStatus('Error occurred');
      completeWait('stopped');
      return 'error';
    }
    return decision;
  }

  function onWidgetAccept(data: { paragraphRange: ParagraphRange; originalText: string; aiSuggestion: string }): void {
    const proposal = state.confirmationWidgetData;
    if (!proposal) return;
    if (ports.openPageId() !== runPageId) {
      leavePage();
      return;
    }
    abortCurrentRequest();
    ports.blurEditor();
    if (proposal.isIndependentAgent) {
      manageParagraphDecoration(proposal.paragraphRange, 'remove');
      const outcome = proposal.toolCallResult;
      const html = runPageHtml();
      const at = outcome?.oldContent && outcome.newContent && html ? html.indexOf(outcome.oldContent) : -1;
      if (!outcome || !html || at < 0) {
        ports.notify('The change was not applied: the text it replaces is no longer in the page.', 'error');
        completeWait('not_applied');
        return;
      }
      // an image that loads from an address comes in only when the page already showed it
      const passage = agentPassage(outcome.newContent, html).html;
      ports.setPageHtml(html.slice(0, at) + passage + html.slice(at + outcome.oldContent.length));
      completeWait('accepted');
      return;
    }
    const item = state.projectAgentCurrentProcessingParagraphItem;
    // The paragraph is looked up again: the writer may have typed elsewhere since the proposal.
    const range = (item && currentItemRange()) ?? proposal.paragraphRange ?? data.paragraphRange;
    manageParagraphDecoration(range, 'remove');
    const passage = agentPassage(ports.renderMarkdown(data.aiSuggestion ?? ''), ports.pageHtml() ?? '').html;
    const inserted = ports.replaceRange(range.from, range.to, passage);
    const agent = state.projectAgent;
    if (inserted && agent && (agent.searchPrefix ?? '//') === '') {
      // With no prefix every paragraph is an instruction: the accepted text must not be taken again.
      const doc = ports.editorDoc();
      if (doc) for (const id of paragraphIdentitiesIn(doc, inserted.from, inserted.to, tracker)) state.projectAgentSkippedParagraphs.add(id);
    }
    addActionToHistory(`${CHECK} User accepted change`, { type: 'user_accept', paragraphId: item?.nodeId, operationType: 'modify' });
    completeWait('accepted');
  }

  function onWidgetReject(data: { paragraphRange: ParagraphRange; originalText: string; nodeId?: string }): void {
    const proposal = state.confirmationWidgetData;
    if (!proposal) return;
    if (!proposal.isIndependentAgent) {
      const id = data.nodeId ?? proposal.nodeId;
      if (id) state.projectAgentSkippedParagraphs.add(id);
      addActionToHistory(`${CROSS} User skipped paragraph`, { type: 'user_skip', paragraphId: id });
    }
    ports.blurEditor();
    abortCurrentRequest();
    if (!removeCurrentItemDecoration()) manageParagraphDecoration(proposal.paragraphRange, 'remove');
    completeWait('skipped');
  }

  async function onWidgetChat(feedback: string): Promise<void> {
    const proposal = state.confirmationWidgetData;
    if (!proposal) return;
    const paragraphId = proposal.nodeId;
    addActionToHistory(`${SPEECH} User provided feedback`, { type: 'user_chat', feedback, paragraphId });
    if (proposal.isIndependentAgent) {
      ports.blurEditor();
      abortCurrentRequest();
      completeWait({ result: 'feedback', feedback });
      return;
    }
    updateAgentStatus('Processing feedback...');
    proposal.conversationMessages.push({ type: 'assistant', text: proposal.aiSuggestion }, { type: 'user', text: feedback });
    proposal.aiSuggestion = '';
    abortCurrentRequest();
    manageParagraphDecoration(currentItemRange() ?? proposal.paragraphRange, 'streaming');
    try {
      await executeProjectAgentPrompt(paragraphHandler(false));
    } catch {
      if (state.confirmationWidgetData) state.confirmationWidgetData.isStreaming = false;
    }
  }

  function onWidgetUndo(): void {
    const proposal = state.confirmationWidgetData;
    if (!proposal) return;
    abortCurrentRequest();
    proposal.aiSuggestion = proposal.originalAiSuggestion;
    if (!proposal.isIndependentAgent) {
      proposal.conversationMessages = [];
      manageParagraphDecoration(currentItemRange() ?? proposal.paragraphRange, 'awaiting_confirmation');
    }
  }

  function onWidgetReplaceText(result: { originalText: string }): void {
    if (!state.confirmationWidgetData) return;
    state.confirmationWidgetData.aiSuggestion = result.originalText;
  }

  function stopAgentProcessing(): void {
    runToken++;
    state.projectAgentUserAborted = true;
    ports.blurEditor();
    if (state.projectAgent) {
      addActionToHistory(`${STOP} User stopped agent`, {
        type: 'user_stop',
        agentType: state.projectAgent.isIndependent ? 'independent' : 'paragraph_based',
      });
      updateAgentStatus('Stopped by user');
    }
    abortCurrentRequest();
    completeWait('stopped');
    clearProjectAgent();
  }

  function replaceParagraphWithContent(nodeId: string, text: string): boolean {
    if (!ports.editorDoc()) {
      ports.notify('Editor not available', 'error');
      return false;
    }
    const found = findParagraphByNodeId(nodeId);
    if (!found) {
      ports.notify('Paragraph not found', 'error');
      return false;
    }
    try {
      if (!ports.replaceWithPlainParagraph(found.from, found.to, text)) throw new Error('not replaced');
      // The new paragraph keeps the identity of the one it replaces.
      tracker.assign(nodeId, found.from);
      return true;
    } catch {
      ports.notify('Failed to replace paragraph', 'error');
      return false;
    }
  }

  const core = {
    state,
    ports,
    addActionToHistory,
    updateAgentStatus,
    manageParagraphDecoration,
    clearProjectAgent,
    openWait,
    abortCurrentRequest,
    runToken: () => runToken,
    isCurrentRun,
    runPageHtml,
  };
  // Late-bound: the independent agent is created with the shared pieces above.
  let independent: { processIndependentAgent(agent: ProjectAgent): Promise<void> };

  return {
    actions: {
      openProjectAgent,
      confirmProjectAgent,
      stopAgentProcessing,
      clearProjectAgent,
      onWidgetAccept,
      onWidgetReject,
      onWidgetChat,
      onWidgetUndo,
      onWidgetReplaceText,
      addActionToHistory,
      updateAgentStatus,
      shouldIgnoreAgentResult: (text: string, agent: ProjectAgent | null) => shouldIgnoreAgentResult(text, agent?.ignoreResultText),
      findNextParagraph: findNext,
      processNextParagraph,
      runAgentOnParagraph,
      executeProjectAgentPrompt,
      manageParagraphDecoration,
      findParagraphByNodeId,
      replaceParagraphWithContent,
    },
    core,
    setIndependent(value: { processIndependentAgent(agent: ProjectAgent): Promise<void> }) {
      independent = value;
    },
  };
}

export type ProjectAgentCore = ReturnType<typeof createProjectAgentActions>['core'];
