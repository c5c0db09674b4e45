// What the store "prompt-agent" takes from the store "prompts": the agents and the engine that
// runs them. The composition root (ui/boot/composition.ts) fills this at start.
import { portSlot } from '../lib/portSlot';
import type { AgentRunPorts } from '../lib/prompt/agents';

export type PromptAgentPorts = AgentRunPorts;

export const promptAgentPorts = portSlot<PromptAgentPorts>('PromptAgent');
