// Store "deepAgent": conversations with the server-side agent. Each turn sends only the new
// message with the conversation's thread id and builds the reply from the event stream.
import { defineStore } from 'pinia';
import { computed, reactive, toRefs } from 'vue';
import { SseHttpError, type SseOptions } from '../services/deepAgentStream';
import { applyDeepAgentEvent, type DeepAgentConversation } from '../lib/agent/deepAgentEvents';
import { portSlot } from '../lib/portSlot';

export interface DeepAgentState {
  deepAgentChats: DeepAgentConversation[];
  currentDeepAgentChat: number;
  abortController: AbortController | null;
  currentStatusMessage: string | null;
}

export interface DeepAgentPorts {
  idToken(): Promise<string | null>;
  stream(options: SseOptions): Promise<void>;
  writingStyle(): string;
  contextInfo(): string;
  openChatPanel(): void;
  now(): number;
}

/** Filled by the composition root (ui/boot/composition.ts) at start. */
export const deepAgentPorts = portSlot<DeepAgentPorts>('DeepAgent');

export const STREAM_PATH = 'deepagent/tolvane_agent/stream';

export function createDeepAgentActions(state: DeepAgentState, ports: DeepAgentPorts) {
  const current = () => (state.currentDeepAgentChat >= 0 && state.currentDeepAgentChat < state.deepAgentChats.length ? state.deepAgentChats[state.currentDeepAgentChat] : null);

  function fail(message: string): never {
    const error = new Error(message);
    console.error('[DeepAgent] Error:', error);
    throw error;
  }

  function createDeepAgentChat(threadId: string): DeepAgentConversation {
    const now = ports.now();
    state.deepAgentChats.push({ id: `deepagent-chat-${now}`, threadId, isWorking: false, messages: [], streamMetadata: { tokens: null, completionReason: null }, createdAt: now, lastActivity: now });
    state.currentDeepAgentChat = state.deepAgentChats.length - 1;
    return state.deepAgentChats[state.currentDeepAgentChat];
  }

  function finish(chat: DeepAgentConversation): void {
    // a message left half-built by a dropped stream stops showing as streaming too
    for (const message of chat.messages) message.isStreaming = false;
    chat.isWorking = false;
    chat.lastActivity = ports.now();
    state.abortController = null;
  }

  async function streamDeepAgent(chatId: string, text: string, projectId: string | null | undefined): Promise<void> {
    // the store is reactive: always work on the proxy, never on a raw copy
    const chat = state.deepAgentChats.find((c) => c.id === chatId);
    if (!chat) fail(`Chat with ID ${chatId} not found`);
    if (chat.isWorking || state.abortController) fail('Stream already in progress for this chat');
    // taken before the token is awaited, so that a second send meanwhile is refused as well
    const controller = new AbortController();
    state.abortController = controller;
    let token: string | null;
    try {
      token = await ports.idToken();
    } catch (error) {
      state.abortController = null;
      throw error;
    }
    if (!token) {
      state.abortController = null;
      fail('User not authenticated. Please log in.');
    }
    if (controller.signal.aborted) return;
    chat.isWorking = true;
    chat.streamMetadata = { tokens: null, completionReason: null };
    try {
      const now = ports.now();
      chat.lastActivity = now;
      chat.messages.push({ id: `msg-${now}-user`, role: 'user', content: text, isStreaming: false, timestamp: now, metadata: {} });
      state.currentStatusMessage = null;
      await ports.stream({
        method: 'POST',
        path: STREAM_PATH,
        body: { query: text, project_id: projectId ?? '', thread_id: chat.threadId, writing_style: ports.writingStyle(), context_info: ports.contextInfo() },
        signal: controller.signal,
        authorization: token,
        onMessage: (data) => {
          const { status } = applyDeepAgentEvent(chat, data, ports.now());
          if (status !== undefined) state.currentStatusMessage = status;
        },
        onEvent: () => {
          chat.lastActivity = ports.now();
        },
        onComplete: () => {
          finish(chat);
          state.currentStatusMessage = null;
        },
        onError: (error) => {
          const now = ports.now();
          const http = error instanceof SseHttpError ? error : null;
          chat.messages.push({
            id: `msg-${now}-error`,
            role: 'system',
            content: 'Connection error: ' + error.message,
            isStreaming: false,
            timestamp: now,
            metadata: { status: http?.status, responseText: http?.responseText },
          });
          console.error('[DeepAgent] Error:', error);
          state.currentStatusMessage = 'Connection error';
          chat.streamMetadata.completionReason = 'error';
          finish(chat);
        },
      });
    } catch (error) {
      chat.streamMetadata.completionReason = 'error';
      state.currentStatusMessage = null;
      finish(chat);
      throw error;
    } finally {
      if (state.abortController === controller && !chat.isWorking) state.abortController = null;
    }
  }

  function cancelStream(): void {
    state.abortController?.abort();
    state.abortController = null;
    const chat = current();
    if (chat) {
      for (const message of chat.messages) message.isStreaming = false;
      chat.isWorking = false;
      chat.streamMetadata.completionReason = 'cancelled';
      chat.lastActivity = ports.now();
    }
    state.currentStatusMessage = null;
  }

  return { createDeepAgentChat, streamDeepAgent, cancelStream, openDeepAgent: () => ports.openChatPanel(), current };
}

export function createDeepAgentState(): DeepAgentState {
  return { deepAgentChats: [], currentDeepAgentChat: 0, abortController: null, currentStatusMessage: null };
}

export const useDeepAgentStore = defineStore('deepAgent', () => {
  const state = reactive(createDeepAgentState());
  const actions = createDeepAgentActions(state, deepAgentPorts.get());
  const getCurrentChat = computed(() => actions.current());
  const isStreaming = computed(() => getCurrentChat.value?.isWorking ?? false);
  const getStatusMessage = computed(() => state.currentStatusMessage ?? (isStreaming.value ? 'Thinking...' : ''));
  return {
    ...toRefs(state),
    getCurrentChat,
    isStreaming,
    getStatusMessage,
    openDeepAgent: actions.openDeepAgent,
    createDeepAgentChat: actions.createDeepAgentChat,
    streamDeepAgent: actions.streamDeepAgent,
    cancelStream: actions.cancelStream,
  };
});
