// The slices of the prompt, model and result records that the prompt engine reads and writes.
// Kept structural so the full records of the "prompts" store fit them unchanged.

export type MessageType = 'system' | 'user' | 'assistant' | 'tool';

export interface TextMessage {
  type: MessageType | string;
  text: string;
  toolCalls?: unknown[];
  toolCallId?: string;
  name?: string;
}

export interface LanguageOption {
  label?: string;
  code?: string;
}

export interface ModelArgs {
  url?: string;
  apiCallType?: string;
  inferenceEngine?: string;
  sourceLanguages?: LanguageOption[];
  targetLanguages?: LanguageOption[];
}

export interface EngineModel {
  id: string;
  name?: string;
  modelName?: string;
  type?: string;
  enabled?: boolean;
  downloaded?: boolean;
  downloading?: boolean;
  canBeDeleted?: boolean;
  args?: ModelArgs;
  modelQuants?: string;
  contextSize?: number;
  gpuLayers?: number;
  hasTemperature?: boolean;
  defaultStopStrings?: string;
  defaultSystemPrompt?: string;
  defaultSystemPromptPrefix?: string;
  defaultSystemPromptSuffix?: string;
  defaultUserPromptPrefix?: string;
  defaultUserPromptSuffix?: string;
  defaultAssistantPromptPrefix?: string;
  defaultAssistantPromptSuffix?: string;
  defaultTemperature?: number;
  defaultMaxTokens?: number;
  defaultTopP?: number;
  defaultMinP?: number;
  defaultTopK?: number;
  defaultRepeatPenalty?: number;
  defaultFrequencyPenalty?: number;
  defaultPresencePenalty?: number;
  defaultReasoningEffort?: string;
  promptTimes?: number;
}

export interface PromptParameter {
  name: string;
  type?: string;
  default?: unknown;
  prefixWith?: string;
  suffixWith?: string;
}

export interface PromptRun {
  name: string;
  changeModel?: boolean;
  changeModelValue?: string;
  changeTemperature?: boolean;
  changeTemperatureValue?: number;
  changePrompts?: boolean;
  systemPrompt?: string;
  userPrompt?: string;
}

export interface PromptOptions {
  overrideTemperature?: boolean;
  temperature?: number;
  overrideTopP?: boolean;
  topP?: number;
  overrideMaxTokens?: boolean;
  maxTokens?: number;
  overridePresencePenalty?: boolean;
  presencePenalty?: number;
  overrideFrequencyPenalty?: boolean;
  frequencyPenalty?: number;
}

export interface PromptAgentLink {
  id?: string;
  agentId: string | null;
}

export interface PromptAction {
  title?: string;
  type?: string;
  typeParameter?: string;
}

export interface EnginePrompt {
  id: string;
  enabled?: boolean;
  title?: string;
  modelId?: string;
  promptType?: string;
  promptStyle?: string;
  tabId?: number;
  overridePromptFormat?: boolean;
  systemPromptPrefix?: string;
  systemPromptSuffix?: string;
  userPromptPrefix?: string;
  userPromptSuffix?: string;
  assistantPromptPrefix?: string;
  assistantPromptSuffix?: string;
  overrideSystemPrompt?: boolean;
  systemPrompt?: string;
  userPrompt?: string;
  hasExtendedChatMessages?: boolean;
  assistantPrompt?: string;
  userPrompt2?: string;
  hasParameters?: boolean;
  parameters?: PromptParameter[];
  settings?: PromptOptions;
  overridePromptTimes?: string;
  reasoningEffort?: string;
  sourceLanguage?: LanguageOption;
  targetLanguage?: LanguageOption;
  enablePromptRuns?: boolean;
  runs?: PromptRun[];
  agents?: PromptAgentLink[];
  actions?: PromptAction[];
  info?: { tags?: string[] };
  overrideContexts?: boolean;
  defaultContextTypes?: unknown[] | null;
  excludedContextTypes?: unknown[];
}

export interface PromptAgent {
  id: string;
  title: string;
  type: string;
  prompt: string;
  ignoreResultText?: string;
  allowMultipleRuns?: boolean;
  maxRuns?: number;
}

export interface ContextItem {
  id: string;
  contextType: string;
  parameters: unknown;
  label: string;
  color?: string;
  description?: string;
  order?: number;
  value?: string;
}

export interface ProjectVariable {
  title: string;
  value?: string | null;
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
