// Result cards hand a text to the agent chat: the chat view opens on a new conversation and
// the text is sent with the chat's chosen prompt.
import { setAgentHandOff } from '../prompts/agentHandOff';
import { useAiAgentStore } from '../../stores/aiAgent';
import { useLayoutStore } from '../../stores/layout';
import { usePromptsStore } from '../../stores/prompts';

export function installAgentHandOff(): void {
  setAgentHandOff(async (message: string) => {
    const layout = useLayoutStore();
    const prompts = usePromptsStore();
    const agent = useAiAgentStore();
    layout.currentRightMenuView = 'agentChat';
    // a running conversation keeps its place; the text waits for the writer to send it again
    if (agent.agentChats.isAgentRunning) return;
    agent.createAgentChat();
    const prompt = prompts.prompts.find((p) => p.id === prompts.currentPromptForAgentChatId);
    if (!prompt) return;
    await agent.executeAgentPrompt(message, prompt as never, prompts.currentReasoningEffortForAgentChat);
  });
}
