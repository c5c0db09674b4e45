// How the server-side agent's events build its conversation: status lines, message chunks with
// their text, thinking and tool-call pieces, and the token counts.
export interface DeepAgentToolCall {
  index?: number;
  name?: string;
  id?: string;
  argsString: string;
  args: unknown;
  [field: string]: unknown;
}

export interface DeepAgentMessage {
  id: string;
  role: 'user' | 'assistant' | 'system';
  content: string;
  isStreaming: boolean;
  timestamp: number;
  metadata: Record<string, unknown> & { tool_calls?: DeepAgentToolCall[]; thinking?: string; usage?: Record<string, number> };
}

export interface DeepAgentStreamMetadata {
  tokens: number | null;
  completionReason: string | null;
}

export interface DeepAgentConversation {
  id: string;
  threadId: string;
  isWorking: boolean;
  messages: DeepAgentMessage[];
  streamMetadata: DeepAgentStreamMetadata;
  createdAt: number;
  lastActivity: number;
}

interface Chunk {
  type?: string;
  id?: string;
  content?: unknown;
  tool_call_chunks?: { index?: number; name?: string; id?: string; args?: string }[];
  response_metadata?: { model_name?: string; model_provider?: string };
  usage_metadata?: { total_tokens?: number; input_tokens?: number; output_tokens?: number };
}

function parsed(text: string): unknown {
  try {
    return JSON.parse(text);
  } catch {
    return null;
  }
}

/** Applies one event's data; returns the new status line when the event reported one. */
export function applyDeepAgentEvent(chat: DeepAgentConversation, data: unknown, now: number): { status?: string } {
  chat.lastActivity = now;
  if (!data || typeof data !== 'object') return {};
  const event = data as Record<string, unknown>;
  if (event.error !== undefined && event.error !== null) {
    chat.streamMetadata.completionReason = 'error';
    chat.messages.push({ id: `msg-${now}-error`, role: 'system', content: 'Error: ' + String(event.error), isStreaming: false, timestamp: now, metadata: {} });
    return { status: 'Error occurred' };
  }
  if (event.type === 'status' && typeof event.message === 'string') return { status: event.message };
  if (event.type === 'messages') {
    const token = event.token as Chunk | undefined;
    if (isRecord(token) && token.type === 'AIMessageChunk') applyChunk(chat, token, (event.metadata ?? {}) as Record<string, unknown>, now);
  }
  if (typeof event.tokens === 'number') chat.streamMetadata.tokens = event.tokens;
  if (typeof event.finish_reason === 'string') chat.streamMetadata.completionReason = event.finish_reason;
  return {};
}

/** The assistant message of this turn (after the last message of the writer) with this id. */
function turnMessage(chat: DeepAgentConversation, id: string | undefined): DeepAgentMessage | undefined {
  for (let i = chat.messages.length - 1; i >= 0; i--) {
    const m = chat.messages[i];
    if (m.role === 'user') return undefined;
    if (m.role === 'assistant' && m.id === id) return m;
  }
  return undefined;
}

const isRecord = (v: unknown): v is Record<string, unknown> => !!v && typeof v === 'object' && !Array.isArray(v);

function applyChunk(chat: DeepAgentConversation, chunk: Chunk, eventMeta: Record<string, unknown>, now: number): void {
  // the server may reuse a message id in a later turn: that is a new message
  let message = turnMessage(chat, chunk.id);
  if (!message) {
    message = {
      id: chunk.id ?? `msg-${now}-assistant`,
      role: 'assistant',
      content: '',
      isStreaming: true,
      timestamp: now,
      metadata: {
        model_name: chunk.response_metadata?.model_name,
        model_provider: chunk.response_metadata?.model_provider,
        ls_provider: eventMeta.ls_provider,
        ls_model_name: eventMeta.ls_model_name,
        langgraph_node: eventMeta.langgraph_node,
      },
    };
    chat.messages.push(message);
  }
  if (Array.isArray(chunk.content)) {
    for (const part of chunk.content as unknown[]) {
      if (typeof part === 'string') message.content += part;
      else if (!isRecord(part)) continue;
      else if (part.type === 'text' && typeof part.text === 'string') message.content += part.text;
      else if (part.type === 'thinking' && typeof part.thinking === 'string') message.metadata.thinking = (message.metadata.thinking ?? '') + part.thinking;
    }
  }
  // pieces that are not records, or a list that is none, carry nothing to merge
  type Piece = NonNullable<Chunk['tool_call_chunks']>[number];
  const pieces = Array.isArray(chunk.tool_call_chunks) ? chunk.tool_call_chunks.filter((p): p is Piece => isRecord(p)) : [];
  for (const piece of pieces) {
    const calls = (message.metadata.tool_calls ??= []);
    const index = piece.index;
    const slot = typeof index === 'number' && Number.isInteger(index) && index >= 0 ? index : calls.length;
    const existing = calls[slot];
    if (existing) {
      if (typeof piece.name === 'string' && piece.name) existing.name = piece.name;
      if (typeof piece.id === 'string' && piece.id) existing.id = piece.id;
      if (typeof piece.args === 'string' && piece.args) {
        existing.argsString += piece.args;
        existing.args = parsed(existing.argsString);
      }
    } else {
      const args = typeof piece.args === 'string' ? piece.args : '';
      calls[slot] = { ...piece, argsString: args, args: args ? parsed(args) : null };
    }
  }
  if (isRecord(chunk.usage_metadata)) {
    message.metadata.usage = chunk.usage_metadata as Record<string, number>;
    const usage = chunk.usage_metadata;
    chat.streamMetadata.tokens = usage.total_tokens ?? (usage.input_tokens ?? 0) + (usage.output_tokens ?? 0);
  }
}

const TOOL_NAMES: Record<string, string> = {
  ls: 'List Files', cd: 'Change Directory', grep: 'Search Content', cat: 'View File', bash: 'Run Command',
  file_str_replace: 'Edit File', write_file: 'Write File', read_file: 'Read File', list_dir: 'List Directory',
  tavily_search: 'Web Search', web_search: 'Web Search', find: 'Find Files', sed: 'Edit Text', awk: 'Process Text',
  mkdir: 'Create Directory', mv: 'Move File', cp: 'Copy File', rm: 'Remove File',
};

export function deepAgentToolName(name: string, clientNames: Record<string, string> = {}): string {
  return clientNames[name] ?? TOOL_NAMES[name] ?? name;
}

/** The grey summary of a tool call's arguments. */
export function deepAgentArgumentSummary(args: unknown): string {
  if (!args || typeof args !== 'object') return '';
  const record = args as Record<string, unknown>;
  for (const key of ['path', 'file_path', 'filepath', 'file']) {
    const value = record[key];
    if (typeof value === 'string') {
      return value
        .replace(/^[a-zA-Z]:[\\/]?/, '')
        .replace(/^[\\/]+/, '')
        .replace(/\\/g, '/')
        .replace(/\.[^./]*$/, '');
    }
  }
  if (typeof record.subagent_type === 'string') {
    const name = record.subagent_type
      .replace(/-/g, ' ')
      .replace(/agent/gi, '')
      .trim()
      .split(/\s+/)
      .filter(Boolean)
      .map((w) => w[0].toUpperCase() + w.slice(1))
      .join(' ');
    if (typeof record.description !== 'string') return name;
    const description = record.description.replace(/["*#`]/g, '').replace(/\s+/g, ' ').trim();
    return name + ' - ' + (description.length > 250 ? description.slice(0, 250) + '...' : description);
  }
  return Object.entries(record)
    .filter(([, value]) => value !== undefined && value !== null && value !== '')
    .map(([key, value]) => {
      const text = typeof value === 'string' ? value : JSON.stringify(value);
      return `${key}="${text.length > 50 ? text.slice(0, 47) + '...' : text}"`;
    })
    .join(' ');
}
