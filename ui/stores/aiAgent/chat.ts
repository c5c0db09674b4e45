// The agent chat of the store "ai-agent": conversations, the model loop with tool calls, the
// writer's approval batches and the stop. The model, the tools, the settings and the project
// come in through ChatPorts, so the loop is tested without a network or a DOM.
import type { EnginePrompt, PromptRequest, PromptResultRecord, TextMessage } from '../../lib/prompt/records';
import type { ToolApprovalSettings } from '../../lib/types';
import { needsApproval } from '../../lib/agent/approval';
import { planUndo, type PageField, type ReplyChanges } from '../../lib/agent/changes';
import type { PageEdit } from '../../lib/agent/changes';
import type { ToolInvocation, ToolOutcome } from './tools';
import type { AgentChat, AgentChatMessage, AgentToolCall, ToolResultMessage } from '../../lib/agent/chatRecords';

export interface AgentChatState {
  agentChats: { chats: AgentChat[]; activeChat: string | null; isAgentRunning: boolean };
  agentChatCurrentRequest: PromptRequest | null;
  pendingToolBatch: AgentToolCall[] | null;
  selectedTools: string[];
  batchApprovalResolve: ((allowed: AgentToolCall[]) => void) | null;
  /** What each reply's own tool calls changed in the project, by the assistant message's id. */
  agentChanges: Record<string, ReplyChanges>;
  /** A text handed to the chat while it ran: the chat's input takes it. */
  chatInputDraft: string | null;
}

export function createAgentChatState(): AgentChatState {
  return {
    agentChats: { chats: [], activeChat: null, isAgentRunning: false },
    agentChatCurrentRequest: null,
    pendingToolBatch: null,
    selectedTools: [],
    batchApprovalResolve: null,
    agentChanges: {},
    chatInputDraft: null,
  };
}

export interface ChatPorts {
  promptInternalSimple(request: PromptRequest): Promise<PromptResultRecord | undefined>;
  /** The prompt's templates with their placeholders filled once; the typed text is taken literally. */
  fillTemplates(prompt: EnginePrompt, typed: string): { system: string | null; user: string };
  toolApprovalSettings(): ToolApprovalSettings;
  tools(): unknown[];
  executeChatAgentTool(invocation: ToolInvocation): Promise<ToolOutcome>;
  /** A page field as it stands now; null when the page no longer exists. */
  pageField(pageId: string, field: PageField): string | null;
  /** Writes a page field and marks the page dirty. */
  setPageField(pageId: string, field: PageField, value: string): void;
  removePage(pageId: string): void;
  now(): number;
}

export const REJECTED = 'Tool execution rejected by user';
export const STOPPED_MESSAGE = 'Agent execution was stopped by user.';
export const STOPPED_CALL = 'Tool execution stopped by user';

type ChatMessageInput = Omit<AgentChatMessage, 'id' | 'timestamp'>;
type ChatReply = { content?: string | null; tool_calls?: AgentToolCall[] | null };

const errorMessage = (e: unknown) => (e instanceof Error ? e.message : String(e));

export function createAgentChatActions(state: AgentChatState, ports: ChatPorts) {
  const chats = state.agentChats;
  const chatById = (id: string | null) => (id ? chats.chats.find((c) => c.id === id) : undefined);
  // the conversation the run began in, even when the writer looks at another meanwhile
  let runChatId: string | null = null;
  // each run has its own number: a run that a newer one replaced (after a stop) changes nothing
  let currentRun = 0;
  const isCurrent = (run: number) => run === currentRun;
  const running = (run: number = currentRun) => isCurrent(run) && chats.isAgentRunning;

  // --- conversations -------------------------------------------------------

  function createAgentChat(): string {
    const now = ports.now();
    let id = 'chat-' + now;
    // two chats made in the same millisecond keep apart
    for (let n = 1; chatById(id); n++) id = 'chat-' + now + '-' + n;
    chats.chats.push({ id, messages: [], createdAt: now, lastActivity: now });
    chats.activeChat = id;
    return id;
  }

  function setActiveAgentChat(id: string): void {
    if (chatById(id)) chats.activeChat = id;
  }

  function deleteAgentChat(id: string): void {
    const at = chats.chats.findIndex((c) => c.id === id);
    if (at < 0) return;
    chats.chats.splice(at, 1);
    if (chats.activeChat === id) chats.activeChat = chats.chats[0]?.id ?? null;
  }

  function deleteAllAgentChats(): void {
    chats.chats.splice(0);
    chats.activeChat = null;
  }

  function getActiveAgentChat(): AgentChat | undefined {
    return chatById(chats.activeChat);
  }

  function newMessage(message: ChatMessageInput): AgentChatMessage {
    const now = ports.now();
    return { ...message, id: 'msg-' + now + '-' + Math.random().toString(36).slice(2, 11), timestamp: now };
  }

  function addAgentMessage(chatId: string, message: ChatMessageInput): AgentChatMessage | undefined {
    const chat = chatById(chatId);
    if (!chat) return undefined;
    chat.messages.push(newMessage(message));
    chat.lastActivity = ports.now();
    return chat.messages[chat.messages.length - 1];
  }

  function updateAgentRunningState(flag: boolean): void {
    chats.isAgentRunning = flag;
  }

  /**
   * Gives every tool call of the conversation that has no answer one, placed right after the
   * answers of its reply, so that the provider always sees a complete exchange.
   */
  function answerOpenCalls(chat: AgentChat, answers: Map<string, string> = new Map()): void {
    for (let i = 0; i < chat.messages.length; i++) {
      const m = chat.messages[i];
      if (m.role !== 'assistant' || !m.toolCalls?.length) continue;
      let end = i + 1;
      while (end < chat.messages.length && chat.messages[end].role === 'tool') end++;
      const answered = new Set(chat.messages.slice(i + 1, end).map((t) => t.toolCallId));
      const missing = m.toolCalls.filter((c) => !answered.has(c.id));
      const added = missing.map((c) => newMessage({ role: 'tool', content: answers.get(c.id) ?? STOPPED_CALL, toolCallId: c.id }));
      chat.messages.splice(end, 0, ...added);
    }
  }

  // --- the model loop ------------------------------------------------------

  function toTextMessages(chat: AgentChat): TextMessage[] {
    return chat.messages.map((m) => ({
      type: m.role === 'user' || m.role === 'system' || m.role === 'tool' ? m.role : 'assistant',
      text: m.content,
      toolCalls: m.toolCalls,
      toolCallId: m.toolCallId,
    }));
  }

  function turnRequest(prompt: EnginePrompt, chat: AgentChat, text: string | null, reasoningEffort: string | null): PromptRequest {
    return {
      prompt,
      text,
      agentMessages: toTextMessages(chat),
      agentMessagesOnly: true,
      tools: ports.tools(),
      silent: true,
      contextTypes: [],
      abortController: new AbortController(),
      useRawHtml: true,
      reasoningEffort: reasoningEffort ?? undefined,
    };
  }

  function addReply(chatId: string, reply: ChatReply): AgentChatMessage | undefined {
    return addAgentMessage(chatId, { role: 'assistant', content: reply.content ?? '', toolCalls: reply.tool_calls ?? [] });
  }

  const replyOf = (result: PromptResultRecord | undefined): ChatReply | null => {
    const response = (result as { completionResponse?: { choices?: { message?: ChatReply }[] } } | undefined)?.completionResponse;
    if (!response) return null;
    return response.choices?.[0]?.message ?? {};
  };

  async function executeAgentPrompt(text: string, prompt: EnginePrompt | null | undefined, reasoningEffort: string | null = null): Promise<void> {
    if (running()) return;
    const chat = getActiveAgentChat();
    if (!chat) return;
    const run = ++currentRun;
    runChatId = chat.id;
    updateAgentRunningState(true);
    try {
      if (!prompt) throw new Error('No suitable prompt found for agent');
      answerOpenCalls(chat);
      if (chat.messages.length === 0) {
        const filled = ports.fillTemplates(prompt, text);
        if (filled.system) addAgentMessage(chat.id, { role: 'system', content: filled.system, hidden: true });
        addAgentMessage(chat.id, { role: 'user', content: filled.user });
      } else {
        addAgentMessage(chat.id, { role: 'user', content: text });
      }
      const request = turnRequest(prompt, chat, null, reasoningEffort);
      state.agentChatCurrentRequest = request;
      const reply = replyOf(await ports.promptInternalSimple(request));
      if (!isCurrent(run)) return;
      if (!reply) throw new Error('No response from AI');
      const message = addReply(chat.id, reply);
      if (message?.toolCalls?.length) await runToolCalls(run, message.toolCalls, message.id, prompt, reasoningEffort);
    } catch (error) {
      console.error('Agent chat failed:', error);
      if (isCurrent(run)) addAgentMessage(chat.id, { role: 'system', content: 'Error: ' + errorMessage(error) });
    } finally {
      if (isCurrent(run)) {
        updateAgentRunningState(false);
        state.agentChatCurrentRequest = null;
        runChatId = null;
      }
    }
  }

  async function executeToolCall(call: AgentToolCall): Promise<ToolResultMessage> {
    return (await runCall(call)).result;
  }

  /** One call: its answer for the model, and what it changed in the project. */
  async function runCall(call: AgentToolCall): Promise<{ result: ToolResultMessage; change?: PageEdit }> {
    let content: string;
    let change: PageEdit | undefined;
    try {
      let args: unknown;
      try {
        args = JSON.parse(call.function.arguments || '{}');
      } catch {
        throw new Error('The tool arguments are not valid JSON: ' + (call.function.arguments ?? ''));
      }
      if (!args || typeof args !== 'object' || Array.isArray(args)) throw new Error('The tool arguments must be a JSON object');
      const outcome = await ports.executeChatAgentTool({ toolName: call.function.name, arguments: args as Record<string, unknown>, toolCallId: call.id });
      if ('error' in outcome) content = 'Error: ' + outcome.error;
      else {
        content = outcome.content;
        change = outcome.change;
      }
    } catch (error) {
      content = 'Error: ' + errorMessage(error);
    }
    return { result: { role: 'tool', content, tool_call_id: call.id }, change };
  }

  function processAgentToolCalls(calls: AgentToolCall[], assistantMessageId: string, prompt: EnginePrompt, reasoningEffort: string | null): Promise<void> {
    return runToolCalls(currentRun, calls, assistantMessageId, prompt, reasoningEffort);
  }

  async function runToolCalls(
    run: number,
    calls: AgentToolCall[],
    assistantMessageId: string,
    prompt: EnginePrompt,
    reasoningEffort: string | null,
  ): Promise<void> {
    const chat = chatById(runChatId ?? chats.activeChat);
    if (!chat || !isCurrent(run)) return;
    const stamp = ports.now();
    // an id the reply does not give, or gives twice, is made up: every call is told apart
    const seen = new Set<string>();
    calls.forEach((call, i) => {
      if (!call.id || seen.has(call.id)) call.id = 'tool-' + stamp + '-' + i;
      seen.add(call.id);
    });
    const settings = ports.toolApprovalSettings();
    const asking = calls.filter((c) => needsApproval(settings, c.function?.name));
    const atOnce = calls.filter((c) => !asking.includes(c));

    const results: ToolResultMessage[] = [];
    // only what the calls themselves changed is kept, call by call, even after a stop
    const perform = async (call: AgentToolCall) => {
      const { result, change } = await runCall(call);
      if (change) (state.agentChanges[assistantMessageId] ??= { edits: [] }).edits.push(change);
      results.push(result);
    };
    for (const call of atOnce) {
      if (!running(run)) break;
      await perform(call);
    }
    if (asking.length > 0 && running(run)) {
      const allowed = await showToolApproval(asking);
      for (const call of allowed) {
        if (!running(run)) break;
        await perform(call);
      }
      for (const call of asking) {
        if (!allowed.includes(call)) results.push({ role: 'tool', content: REJECTED, tool_call_id: call.id, name: call.function.name });
      }
    }

    if (!isCurrent(run)) return;
    if (!running(run)) {
      // the calls that ran keep their effects; every call still gets its one answer
      answerOpenCalls(chat, new Map(results.map((r) => [r.tool_call_id, r.content])));
      return;
    }
    if (results.length === 0) return;
    try {
      for (const r of results) addAgentMessage(chat.id, { role: 'tool', content: r.content, toolCallId: r.tool_call_id });
      const request = turnRequest(prompt, chat, '', reasoningEffort);
      state.agentChatCurrentRequest = request;
      const reply = replyOf(await ports.promptInternalSimple(request));
      if (!reply || !isCurrent(run)) return;
      const message = addReply(chat.id, reply);
      if (message?.toolCalls?.length) await runToolCalls(run, message.toolCalls, message.id, prompt, reasoningEffort);
    } catch (error) {
      console.error('Error processing tool results:', error);
    }
  }

  // --- approval batch ------------------------------------------------------

  function showToolApproval(calls: AgentToolCall[]): Promise<AgentToolCall[]> {
    return new Promise((resolve) => {
      state.pendingToolBatch = calls;
      state.selectedTools = calls.map((c) => c.id);
      state.batchApprovalResolve = resolve;
    });
  }

  function clearBatch(): void {
    state.pendingToolBatch = null;
    state.selectedTools = [];
    state.batchApprovalResolve = null;
  }

  function executeBatch(): void {
    const batch = state.pendingToolBatch;
    const resolve = state.batchApprovalResolve;
    if (!batch || !resolve) return;
    const allowed = batch.filter((c) => state.selectedTools.includes(c.id));
    clearBatch();
    resolve(allowed);
  }

  function cancelBatch(): void {
    const resolve = state.batchApprovalResolve;
    if (!resolve) return;
    clearBatch();
    resolve([]);
  }

  function toggleTool(id: string): void {
    const at = state.selectedTools.indexOf(id);
    if (at >= 0) state.selectedTools.splice(at, 1);
    else state.selectedTools.push(id);
  }

  function selectAll(): void {
    if (state.pendingToolBatch) state.selectedTools = state.pendingToolBatch.map((c) => c.id);
  }

  function selectNone(): void {
    state.selectedTools = [];
  }

  // --- stop and undo -------------------------------------------------------

  function stopAgentChatExecution(): void {
    updateAgentRunningState(false);
    state.agentChatCurrentRequest?.abortController?.abort();
    state.agentChatCurrentRequest = null;
    const chat = chatById(runChatId ?? chats.activeChat);
    if (chat) addAgentMessage(chat.id, { role: 'system', content: STOPPED_MESSAGE });
    cancelBatch();
  }

  /**
   * Takes back what one reply's own calls changed, and nothing else; the reply then shows that
   * it was undone and what could not be. A second call does nothing.
   */
  function undoAgentChanges(assistantMessageId: string): boolean {
    const changes = state.agentChanges[assistantMessageId];
    if (!changes || changes.undone) return false;
    const plan = planUndo(changes.edits, (id, field) => ports.pageField(id, field));
    for (const w of plan.writes) ports.setPageField(w.pageId, w.field, w.value);
    for (const id of plan.removals) ports.removePage(id);
    changes.undone = { notUndone: plan.notUndone };
    return true;
  }

  return {
    createAgentChat,
    setActiveAgentChat,
    deleteAgentChat,
    deleteAllAgentChats,
    getActiveAgentChat,
    addAgentMessage,
    updateAgentRunningState,
    executeAgentPrompt,
    processAgentToolCalls,
    executeToolCall,
    showToolApproval,
    executeBatch,
    cancelBatch,
    clearBatch,
    toggleTool,
    selectAll,
    selectNone,
    stopAgentChatExecution,
    undoAgentChanges,
  };
}
