// Shared record types of the web application. All records are plain
// JSON-compatible objects; the names of the fields are those used on disk
// and on the wire.

/** A label with a palette colour: page labels, statuses, context types, prompt categories and folders. */
export interface ColoredLabel {
  label: string;
  color: string;
}

/** A choice object as the editors pass it (`label` shown, `value` stored). */
export interface Choice<T = string> {
  label: string;
  value: T;
}

export type PageView = 'text' | 'list' | 'board';

export interface ProjectFileSettings {
  contextType?: ColoredLabel;
  fontType?: 'serif' | 'sans-serif' | 'monospace';
  fontSize?: 'small' | 'medium' | 'large';
  editorType?: 'regular' | 'non-indented' | 'condensed';
  windowWidth?: 'regular' | 'extended' | 'fullwidth';
  childLevel1Icon?: string | null;
  childLevel2Icon?: string | null;
  childLevel3Icon?: string | null;
  stickyPrompts?: string[];
}

/** One page of a project. `children`, `parent` and `dirty` live in memory only. */
export interface ProjectFile {
  id: string;
  title: string;
  content: string;
  order: number;
  icon: string | null;
  expanded: boolean;
  synopsis: string;
  note: string;
  state: ColoredLabel | '' | null;
  labels: ColoredLabel[];
  view: PageView;
  children: ProjectFile[];
  parentId: string | null;
  deletedAt: number | null;
  previousParentId: string | null;
  isStatic: boolean;
  settings?: ProjectFileSettings;
  imageUrl?: string;
  etag?: string;
  isTrashBin?: boolean;
  dirty?: boolean;
  parent?: ProjectFile | null;
}

/** A page as it travels on disk and on the wire (no runtime keys, fields may be missing). */
export type StoredProjectFile = Partial<Omit<ProjectFile, 'children' | 'parent' | 'dirty'>> & {
  id: string;
  [key: string]: unknown;
};

export interface ProjectVariable {
  title: string;
  value: string;
  description?: string;
  undeletable?: boolean;
}

export interface ProjectSettings {
  syncToCloud: boolean;
  /** Only in the record handed to a project load at creation. */
  initialWritingStyle?: string;
}

export interface ProjectData {
  etag?: string | null;
  projectId: string | null;
  projectName: string | null;
  projectSettings: ProjectSettings;
  projectType: string | null;
  files?: ProjectFile[] | StoredProjectFile[];
  variables: ProjectVariable[];
}

export interface ProjectRecord {
  projectName: string | null;
  projectId: string | null;
  data: ProjectData;
  userSettings?: UserProjectSettings | null;
}

// ---------------------------------------------------------------------------
// Prompts, models and agents

export type PromptType = 'general' | 'insert' | 'selection' | 'selectionAnalysis' | 'chat' | 'inline' | string;
export type PromptStyle = 'none' | 'change' | 'generate' | 'brainstorm' | 'brainstorm-ui' | 'mermaid' | string;
export type ReasoningEffort = 'minimal' | 'low' | 'medium' | 'high';

export interface LanguageOption {
  label: string;
  code: string;
  [key: string]: unknown;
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
  expandPrompts?: boolean;
  hiddenInPromptSelector?: boolean;
  pinnedGlobally?: boolean;
  keyboardShortcut?: number | null;
  brainstorm_expandPromptMessage?: string;
  brainstorm_similarIdeasMessage?: string;
  brainstorm_subIdeasMessage?: string;
  brainstorm_replyMessage?: string;
  [key: string]: unknown;
}

export type PromptParameterType = 'Text' | 'Select' | 'Select (advanced)';

export interface PromptParameter {
  name: string;
  type: PromptParameterType | string;
  values: string[];
  hint: string;
  default: string;
  required: boolean;
  prefixWith: string;
  suffixWith: string;
  examples?: unknown;
}

export interface PromptRun {
  name: string;
  changeModel: boolean;
  changeModelValue: string;
  changeTemperature: boolean;
  changeTemperatureValue: number;
  changePrompts: boolean;
  systemPrompt?: string;
  userPrompt?: string;
}

export type PromptActionType = 'Add to Context' | 'Run Prompt' | 'Reply' | 'Save to Variable' | '';

export interface PromptAction {
  title: string;
  type: PromptActionType | string;
  typeParameter?: string;
}

export interface PromptAgentLink {
  id: string;
  agentId: string | null;
}

/** A built-in context id, a "Variable ..."-style id, or an object whose `value` is such a text. */
export type ContextId = string | { value: string; [key: string]: unknown };

export interface PromptDefinition {
  id: string;
  enabled: boolean;
  title: string;
  description: string;
  color: string;
  icon?: string;
  modelId: string;
  category?: string;
  folder?: string;
  overridePromptFormat: boolean;
  promptFormat: string;
  tabId: number;
  overrideSystemPrompt: boolean;
  systemPrompt: string;
  userPrompt: string;
  inline: boolean;
  promptType: PromptType;
  hasParameters: boolean;
  overridePromptTimes: string;
  parameters: PromptParameter[];
  settings: PromptOptions;
  promptStyle?: PromptStyle;
  guide?: string;
  resultsSeparator?: string;
  hasResultsSeparator?: boolean;
  enablePromptRuns?: boolean;
  runs?: PromptRun[];
  hasExtendedChatMessages?: boolean;
  assistantPrompt?: string;
  userPrompt2?: string;
  systemPromptPrefix?: string;
  systemPromptSuffix?: string;
  userPromptPrefix?: string;
  userPromptSuffix?: string;
  assistantPromptPrefix?: string;
  assistantPromptSuffix?: string;
  overrideContexts?: boolean;
  defaultContextTypes?: ContextId[] | null;
  excludedContextTypes?: ContextId[];
  reasoningEffort?: ReasoningEffort | string;
  sourceLanguage?: LanguageOption;
  targetLanguage?: LanguageOption;
  canBeUsedByAgent?: boolean;
  agentDefaultContextTypes?: ContextId[];
  agents?: PromptAgentLink[];
  actions?: PromptAction[];
  info?: { tags: string[] };
}

export type ModelType =
  | 'cloud'
  | 'client-openai'
  | 'client-ollama'
  | 'lmstudio'
  | 'client-dall-e'
  | 'automatic1111-sd'
  | string;

export type InferenceEngine = 'openai' | 'groq' | 'openRouter' | 'anthropic' | 'ollama' | 'lmstudio' | 'translation';

export interface ModelArgs {
  url?: string;
  apiCallType?: 'chat' | 'raw' | string;
  inferenceEngine?: InferenceEngine | string;
  sourceLanguages?: LanguageOption[];
  targetLanguages?: LanguageOption[];
}

export interface ModelDefinition {
  id: string;
  name: string;
  description?: string;
  canBeDeleted?: boolean;
  modelName?: string;
  availableModelQuants?: string[];
  modelQuants?: string;
  enabled?: boolean;
  downloaded?: boolean;
  downloading?: boolean;
  type: ModelType;
  args?: ModelArgs;
  /** Only ever arrives from old files or packs; the key itself lives in the protected key store. */
  auth?: { apiKey?: string | null; [key: string]: unknown };
  defaultSystemPrompt?: string;
  defaultStopStrings?: string;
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
  defaultReasoningEffort?: ReasoningEffort | string;
  hasTemperature?: boolean;
  contextSize?: number;
  gpuLayers?: number;
  maxGpuLayers?: number;
  promptTimes?: number;
}

export type PromptAgentType = 'Refiner' | 'Critic';

export interface PromptAgent {
  id: string;
  title: string;
  type: PromptAgentType | string;
  prompt: string;
  ignoreResultText: string;
  allowMultipleRuns?: boolean;
  maxRuns?: number;
}

export interface ProjectAgent {
  id: string;
  title: string;
  description?: string;
  promptId: string | null;
  searchPrefix?: string;
  ignoreResultText: string;
  isIndependent: boolean;
}

export interface PredefinedPromptRole {
  promptType: string;
  promptHint: string;
}

export interface PredefinedPromptInstance {
  promptType: string;
  promptId: string;
  promptHint: string;
}

export interface AnalysisPromptEntry {
  promptId: string;
  enabled: boolean;
  runOnSelection: boolean;
  contextTypes?: ContextId[];
}

export interface AnalysisPromptsSettings {
  prompts: AnalysisPromptEntry[];
}

/** `brainstormingPrompt`, `suggestingPrompt`: label is the prompt title, value its id. */
export type PromptChoice = Choice<string>;

// ---------------------------------------------------------------------------
// Context items

export interface ContextItem {
  id: string;
  contextType: string;
  parameters: unknown;
  label: string;
  color: string;
  description: string;
  order: number;
  value?: string;
}

export interface SavedPromptContext {
  name: string;
  value: ContextItem[];
}

// ---------------------------------------------------------------------------
// Result tabs and user project settings

export interface ResultTab {
  id: number;
  title: string;
  tabType: 'prompts' | 'chat' | string;
  description: string;
  color: string;
}

/** Per tool: true means ask the writer before the agent runs it. */
export type ToolApprovalSettings = Record<string, boolean>;

/**
 * The per-user settings saved with each project; key order is fixed (its hash decides cloud saves).
 * A type, not an interface, so that a whole record is also a settings blob to merge.
 */
export type UserProjectSettings = {
  etag?: string | null;
  tabs: ResultTab[];
  prompts: PromptDefinition[];
  predefinedPromptInstances: PredefinedPromptInstance[];
  models: ModelDefinition[];
  currentModelForChatId: string | null;
  currentPromptForChatId: string | null;
  currentChatInsertUserQueries: boolean;
  currentModelForAgentChatId: string | null;
  currentPromptForAgentChatId: string | null;
  currentReasoningEffortForAgentChat: string | null;
  currentDataPath: string;
  currentModelPath: string;
  defaultFileTemplate: ProjectFile | null;
  fileTemplates: ProjectFile[];
  analysisPromptsSettings: AnalysisPromptsSettings;
  labels: ColoredLabel[];
  statuses: ColoredLabel[];
  contextTypes: ColoredLabel[];
  promptCategories: ColoredLabel[];
  promptFolders: ColoredLabel[];
  promptAgents: PromptAgent[];
  projectAgents: ProjectAgent[];
  savedPromptContexts: SavedPromptContext[];
  hubPromptPacks: unknown[];
  modelPromptPacks: unknown[];
  defaultCustomPromptInstructions: string;
  toolApprovalSettings: ToolApprovalSettings;
  diffsShowRemoved: boolean;
  keyboardShortcutsEnabled: boolean;
  brainstormingPrompt: PromptChoice | null;
  brainstormPromptContext: ContextId[];
  suggestingPrompt: PromptChoice | null;
  suggestPromptContext: ContextId[];
};

/** A settings blob to merge: any subset of the saved keys, plus whatever a pack carries. */
export type PartialUserProjectSettings = Partial<UserProjectSettings> & { [key: string]: unknown };

// ---------------------------------------------------------------------------
// Text conversions

/** One part of a word diff (jsdiff's change object). */
export interface WordDiffPart {
  value: string;
  added?: boolean;
  removed?: boolean;
  count?: number;
}

/** A provider key of the writer on this machine. */
export interface ApiKeyEntry {
  name: string;
  key: string | null;
  description?: string;
}
