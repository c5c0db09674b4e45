// Result cards hand a text to the agent chat: the chat view opens on a new conversation and the
// text is sent with the chat's chosen prompt. While a run goes on, the text waits in the chat's
// input instead, and the writer is told so.
import { setAgentHandOff } from '../prompts/agentHandOff';
import { notify } from '../../services/notifier';
import { useAiAgentStore } from '../../stores/aiAgent';
import { useLayoutStore } from '../../stores/layout';
import { usePromptsStore } from '../../stores/prompts';

export const HAND_OFF_WAITS = "The agent is still working: your text waits in the chat's input. Send it when the agent is done.";

/** Installed once at start, so that the cards offer the hand-off before the right panel shows. */
export function installAgentHandOff(): void {
  setAgentHandOff(async (message: string) => {
    const layout = useLayoutStore();
    const prompts = usePromptsStore();
    const agent = useAiAgentStore();
    layout.currentRightMenuView = 'agentChat';
    if (agent.agentChats.isAgentRunning) {
      agent.chatInputDraft = agent.chatInputDraft ? agent.chatInputDraft + '\n\n' + message : message;
      notify({ message: HAND_OFF_WAITS, type: 'info', position: 'top' });
      return;
    }
    agent.createAgentChat();
    const prompt = prompts.prompts.find((p) => p.id === prompts.currentPromptForAgentChatId);
    if (!prompt) return;
    await agent.executeAgentPrompt(message, prompt as never, prompts.currentReasoningEffortForAgentChat);
  });
}
