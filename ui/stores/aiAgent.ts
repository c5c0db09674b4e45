// Store "ai-agent": the agent chat (conversations, the model loop with tools, approval batches)
// and the project agents. Each group of state and actions lives in a module under aiAgent/ and
// is composed here; further groups join the same way.
import { defineStore } from 'pinia';
import { computed, reactive, toRefs } from 'vue';
import { createAgentChatActions, createAgentChatState } from './aiAgent/chat';
import { createChatToolActions } from './aiAgent/tools';
import { createChatPorts, createToolPorts } from './aiAgent/ports';

export type AgentState = 'idle' | 'processing' | 'waiting_for_user';

export const useAiAgentStore = defineStore('ai-agent', () => {
  const chatState = reactive(createAgentChatState());
  const tools = createChatToolActions(
    createToolPorts(() => ({
      running: chatState.agentChats.isAgentRunning,
      abortController: chatState.agentChatCurrentRequest?.abortController ?? null,
    })),
  );
  const chat = createAgentChatActions(
    chatState,
    createChatPorts({ tools: () => tools.getChatAgentTools(), executeChatAgentTool: (call) => tools.executeChatAgentTool(call) }),
  );

  // The project agents report their own waits and work here as well.
  const agentState = computed<AgentState>(() => (chatState.agentChats.isAgentRunning ? 'processing' : 'idle'));

  return {
    ...toRefs(chatState),
    agentState,
    ...tools,
    ...chat,
  };
});
