// The records the prompt engine reads and writes: the model, prompt, agent and context records
// are those of the "prompts" store (ui/lib/types.ts); requests and results are the engine's own.

import type {
  ContextItem,
  LanguageOption,
  ModelArgs,
  ModelDefinition,
  ProjectVariable,
  PromptAction,
  PromptAgent,
  PromptAgentLink,
  PromptDefinition,
  PromptOptions,
  PromptParameter,
  PromptRun,
} from '../types';

export type { ContextItem, LanguageOption, ModelArgs, ProjectVariable, PromptAction, PromptAgent, PromptAgentLink, PromptOptions, PromptParameter, PromptRun };

/** The engine runs the records of the "prompts" store as they are. */
export type EngineModel = ModelDefinition;
export type EnginePrompt = PromptDefinition;

export type MessageType = 'system' | 'user' | 'assistant' | 'tool';

export interface TextMessage {
  type: MessageType | string;
  text: string;
  toolCalls?: unknown[];
  toolCallId?: string;
  name?: string;
}

export interface PromptParameterValue {
  name: string;
  type?: string;
  value?: unknown;
  prefixWith?: string;
  suffixWith?: string;
  [key: string]: unknown;
}

export interface ConstructedPrompt {
  systemPrefix: string;
  systemSuffix: string;
  userPrefix: string;
  userSuffix: string;
  assistantPrefix: string;
  assistantSuffix: string;
  textMessages: TextMessage[];
  systemPrompt: string;
  userPrompt: string;
  temperature?: number;
  maxTokens?: number;
  topP?: number;
  minP?: number;
  topK?: number;
  repeatPenalty?: number;
  frequencyPenalty?: number;
  presencePenalty?: number;
  missingVariable: ProjectVariable | null;
  promptResultInput?: string;
  promptResultAppendMessages?: TextMessage[];
  model: EngineModel;
  jsonMode: false;
  tools?: unknown[];
  reasoningEffort?: string;
}

/** One streamed-progress callback: (text so far, new piece or null, done, failed, request, result). */
export type OnOutput = (
  text: string,
  piece: string | null,
  done: boolean,
  failed: boolean,
  request: PromptRequest,
  result: PromptResultRecord,
) => void;

export interface PromptRequest {
  prompt: EnginePrompt;
  text?: string | TextMessage[] | null;
  userInputs?: ContextItem[] | null;
  contextTypes?: ContextItem[] | null;
  parametersValue?: PromptParameterValue[] | null;
  systemPrompt?: string | null;
  userPrompt?: string | null;
  forceInput?: ConstructedPrompt | null;
  forceModelId?: string | null;
  forceTemperature?: number | null;
  reasoningEffort?: string | null;
  executedTextMessages?: TextMessage[] | null;
  appendMessages?: TextMessage[] | null;
  agentMessages?: TextMessage[] | null;
  agentMessagesOnly?: boolean;
  appendContext?: ContextItem[] | null;
  /** Answers of the runs of a chain finished before this one, for "$output." placeholders. */
  runOutputs?: { name: string; text: string }[] | null;
  tools?: unknown[] | null;
  useRawHtml?: boolean;
  noTrim?: boolean;
  clear?: boolean;
  silent?: boolean;
  previewOnly?: boolean;
  forceBypassMoreParameters?: boolean;
  forceShowContextSelection?: boolean;
  promptSource?: string | null;
  promptTimes?: number | null;
  resultTitle?: string | null;
  abortController?: AbortController | null;
  onOutput?: OnOutput | null;
  isPromptAgent?: boolean;
  promptAgent?: PromptAgent | null;
  isInstructionGeneratorRequest?: boolean;
  isProjectAgent?: boolean;
  isIndependentAgent?: boolean;
  agent?: unknown;
  executeCustomPromptUi?: boolean;
  /** The editor selection the run was started on, followed through later edits (`followSelection`). */
  runSelection?: number | null;
  pr?: PromptResultRecord | null;
}

export interface CloudStats {
  inputTokens?: number;
  outputTokens?: number;
}

export interface PreviousAgentResult {
  title: string;
  request: PromptRequest;
  prompt: EnginePrompt;
  text: string;
  originalText: string;
  diff: unknown;
  meta: string | null;
  type: string;
  waitingForResponse: boolean;
  contextTypes: ContextItem[] | null | undefined;
  parametersValue: PromptParameterValue[] | null | undefined;
  userInputs: ContextItem[] | null | undefined;
  collapsed: boolean;
}

export interface PromptResultRecord {
  /** Tells the record apart in the lists that show it. */
  id?: string;
  request: PromptRequest;
  prompt: EnginePrompt;
  text: string;
  originalText: string;
  meta: string | null;
  type: 'text' | 'image' | string;
  waitingForResponse: boolean;
  contextTypes?: ContextItem[] | null;
  parametersValue?: PromptParameterValue[] | null;
  userInputs?: ContextItem[] | null;
  collapsed: boolean;
  isGenerating?: boolean;
  abortController?: AbortController | null;
  model?: EngineModel;
  temperature?: number;
  reasoningEffort?: string;
  executedTextMessages?: TextMessage[];
  input?: string;
  appendMessages?: TextMessage[];
  images?: string[];
  stats?: CloudStats;
  diff?: unknown;
  error?: unknown;
  completionResponse?: unknown;
  prevResults?: PreviousAgentResult[];
  analysingByAgent?: PromptAgent | null;
  analysingByAgentMessage?: string | null;
  analysisByAgentAborted?: boolean;
  [extra: string]: unknown;
}
