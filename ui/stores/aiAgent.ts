// Store "ai-agent": the agent chat (conversations, the model loop with tools, approval batches)
// and the project agents. Each group of state and actions lives in a module under aiAgent/ and
// is composed here; further groups join the same way.
import { defineStore } from 'pinia';
import { computed, reactive, toRefs } from 'vue';
import { createAgentChatActions, createAgentChatState } from './aiAgent/chat';
import { createChatToolActions } from './aiAgent/tools';
import { createProjectAgentActions, createProjectAgentState } from './aiAgent/projectAgents';
import { createIndependentAgentActions } from './aiAgent/independentAgent';
import { aiAgentPorts } from './aiAgent.ports';

export type AgentState = 'idle' | 'processing' | 'waiting_for_user';

export const useAiAgentStore = defineStore('ai-agent', () => {
  const ports = aiAgentPorts.get();
  const chatState = reactive(createAgentChatState());
  const tools = createChatToolActions(
    ports.tools(() => ({
      running: chatState.agentChats.isAgentRunning,
      abortController: chatState.agentChatCurrentRequest?.abortController ?? null,
    })),
  );
  const chat = createAgentChatActions(
    chatState,
    ports.chat({ tools: () => tools.getChatAgentTools(), executeChatAgentTool: (call) => tools.executeChatAgentTool(call) }),
  );

  const projectState = reactive(createProjectAgentState());
  const project = createProjectAgentActions(projectState, ports.projectAgents());
  const independent = createIndependentAgentActions(project.core);
  project.setIndependent(independent);
  ports.takeProjectAgentConfirmations((request) => project.actions.confirmProjectAgent(request));

  const agentState = computed<AgentState>(() => {
    if (projectState.currentConfirmationPromise) return 'waiting_for_user';
    return projectState.projectAgentProcessing || chatState.agentChats.isAgentRunning ? 'processing' : 'idle';
  });
  const isAgentActive = computed(() => projectState.projectAgentProcessing);

  return {
    ...toRefs(chatState),
    ...toRefs(projectState),
    agentState,
    isAgentActive,
    ...tools,
    ...chat,
    ...project.actions,
    ...independent,
  };
});
