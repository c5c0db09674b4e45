// What the store "ai-agent" takes from the rest of the application: the pages, the prompts and
// their engine, the editor and its schema, and the prompt runs that ask a project agent to
// confirm. The composition root (ui/boot/composition.ts) fills these at start.
import { portSlot } from '../lib/portSlot';
import type { PromptRequest } from '../lib/prompt/records';
import type { ChatPorts } from './aiAgent/chat';
import type { ToolPorts } from './aiAgent/tools';
import type { ProjectAgentPorts } from './aiAgent/projectAgents';

export interface AiAgentPorts {
  tools(chatRun: ToolPorts['chatRun']): ToolPorts;
  chat(tools: Pick<ChatPorts, 'tools' | 'executeChatAgentTool'>): ChatPorts;
  projectAgents(): ProjectAgentPorts;
  /** A prompt run that needs a project agent's confirmation hands its request to `confirm`. */
  takeProjectAgentConfirmations(confirm: (request: PromptRequest) => void): void;
}

export const aiAgentPorts = portSlot<AiAgentPorts>('AiAgent');
