// State of the store "prompts": records, saved user settings and the run-time state of the engine.
import type {
  AnalysisPromptsSettings,
  ColoredLabel,
  ContextId,
  ContextItem,
  LanguageOption,
  ModelDefinition,
  PredefinedPromptInstance,
  PredefinedPromptRole,
  ProjectAgent,
  ProjectFile,
  PromptAgent,
  PromptChoice,
  PromptDefinition,
  ResultTab,
  SavedPromptContext,
  ToolApprovalSettings,
} from '../../lib/types';

/** Result history of one result view: pages of result records and the page shown. */
export interface TabData {
  promptResultsHistory: unknown[][];
  promptResultsIndex: number;
}

export interface PromptsState {
  models: ModelDefinition[];
  currentModelForChatId: string | null;
  currentPromptForChatId: string | null;
  currentChatInsertUserQueries: boolean;
  currentModelForAgentChatId: string | null;
  currentPromptForAgentChatId: string | null;
  currentReasoningEffortForAgentChat: string | null;
  etag: string | null | undefined;
  tabs: ResultTab[];
  tabData: Record<number, TabData>;
  prompts: PromptDefinition[];
  predefinedPrompts: PredefinedPromptRole[];
  predefinedPromptInstances: PredefinedPromptInstance[];
  promptAgents: PromptAgent[];
  projectAgents: ProjectAgent[];
  analysisEnabled: boolean;
  selectionAnalysisRunning: boolean;
  brainstormPromptRunning: boolean;
  suggestPromptRunning: boolean;
  analysisPromptsSettings: AnalysisPromptsSettings;
  selectionPromptResults: unknown[];
  brainstormPromptResults: unknown[];
  suggestPromptResults: unknown[];
  lastPrompts: unknown[];
  currentTab: ResultTab | null;
  currentTokensCount: number;
  currentWordsCount: number;
  currentCharsCount: number;
  promptParametersShown: boolean;
  currentPromptConfirmationRequest: unknown | null;
  promptParametersValue: unknown[];
  promptSourceLanguage: LanguageOption | null;
  promptTargetLanguage: LanguageOption | null;
  promptContext: ContextItem[];
  promptUserInputs: ContextItem[];
  savedPromptContexts: SavedPromptContext[];
  savedPromptRunData: Record<string, Record<string, unknown>>;
  promptCategories: ColoredLabel[];
  promptFolders: ColoredLabel[];
  labels: ColoredLabel[];
  statuses: ColoredLabel[];
  contextTypes: ColoredLabel[];
  currentDataPath: string;
  currentModelPath: string;
  defaultFileTemplate: ProjectFile | null;
  fileTemplates: ProjectFile[];
  hubPromptPacks: unknown[];
  modelPromptPacks: unknown[];
  defaultCustomPromptInstructions: string;
  toolApprovalSettings: ToolApprovalSettings;
  diffsShowRemoved: boolean;
  keyboardShortcutsEnabled: boolean;
  lastPromptUpdate: number;
  brainstormingPrompt: PromptChoice | null;
  suggestingPrompt: PromptChoice | null;
  brainstormPromptContext: ContextId[];
  suggestPromptContext: ContextId[];
}

export function createPromptsState(): PromptsState {
  return {
    models: [],
    currentModelForChatId: null,
    currentPromptForChatId: null,
    currentChatInsertUserQueries: true,
    currentModelForAgentChatId: null,
    currentPromptForAgentChatId: null,
    currentReasoningEffortForAgentChat: null,
    etag: null,
    tabs: [],
    tabData: {},
    prompts: [],
    predefinedPrompts: [],
    predefinedPromptInstances: [],
    promptAgents: [],
    projectAgents: [],
    analysisEnabled: false,
    selectionAnalysisRunning: false,
    brainstormPromptRunning: false,
    suggestPromptRunning: false,
    analysisPromptsSettings: { prompts: [] },
    selectionPromptResults: [],
    brainstormPromptResults: [],
    suggestPromptResults: [],
    lastPrompts: [],
    currentTab: null,
    currentTokensCount: 0,
    currentWordsCount: 0,
    currentCharsCount: 0,
    promptParametersShown: false,
    currentPromptConfirmationRequest: null,
    promptParametersValue: [],
    promptSourceLanguage: null,
    promptTargetLanguage: null,
    promptContext: [],
    promptUserInputs: [],
    savedPromptContexts: [],
    savedPromptRunData: {},
    promptCategories: [],
    promptFolders: [],
    labels: [],
    statuses: [],
    contextTypes: [],
    currentDataPath: '',
    currentModelPath: '',
    defaultFileTemplate: null,
    fileTemplates: [],
    hubPromptPacks: [],
    modelPromptPacks: [],
    defaultCustomPromptInstructions: '',
    toolApprovalSettings: {},
    diffsShowRemoved: false,
    keyboardShortcutsEnabled: true,
    lastPromptUpdate: Date.now(),
    brainstormingPrompt: null,
    suggestingPrompt: null,
    brainstormPromptContext: [],
    suggestPromptContext: [],
  };
}
