// The agent chat's records: shared by the store "ai-agent", its views and the tool labels.
export interface AgentToolCall {
  id: string;
  type: 'function';
  function: { name: string; arguments: string };
}

export interface AgentChatMessage {
  id: string;
  timestamp: number;
  role: 'system' | 'user' | 'assistant' | 'tool';
  content: string;
  hidden?: boolean;
  toolCalls?: AgentToolCall[];
  toolCallId?: string;
}

export interface AgentChat {
  id: string;
  messages: AgentChatMessage[];
  createdAt: number;
  lastActivity: number;
}

export interface ToolResultMessage {
  role: 'tool';
  content: string;
  tool_call_id: string;
  name?: string;
}
