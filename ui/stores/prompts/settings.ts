// Actions of the store "prompts" on the per-user settings blob: defaults, building and merging.
import { createPredefinedPromptRoles } from '../../lib/records/prompts';
import {
  DEFAULT_CUSTOM_PROMPT_INSTRUCTIONS,
  buildUserProjectSettings,
  createDefaultFileTemplate,
  createDefaultLabels,
  createDefaultStatuses,
  createDefaultTabs,
  createDefaultToolApprovalSettings,
  createFileTemplate,
  mergeImportedPrompts,
  mergeUserProjectSettings,
  replaceModelToken,
} from '../../lib/settings/userSettings';
import type { PartialUserProjectSettings, ProjectFile, PromptDefinition } from '../../lib/types';
import type { PromptsState } from './state';

export interface SettingsHooks {
  /** Moves a model's own key into the protected key store (fire and forget). */
  writeModelKey: (modelId: string, key: string) => void;
}

export function createPromptSettingsActions(state: PromptsState, hooks: SettingsHooks) {
  /** Empties the prompt list and every existing tab's history. */
  function removePromptsAndResults(): void {
    state.prompts.splice(0);
    for (const tab of state.tabs) {
      const data = state.tabData[tab.id];
      if (data) {
        data.promptResultsHistory = [];
        data.promptResultsIndex = 0;
      }
    }
  }

  function restoreDefaultSettings(): void {
    state.models = [];
    state.currentModelForChatId = null;
    state.currentPromptForChatId = null;
    state.currentModelForAgentChatId = null;
    state.currentPromptForAgentChatId = null;
    state.currentReasoningEffortForAgentChat = null;
    state.currentChatInsertUserQueries = true;
    state.etag = null;
    state.promptCategories = [];
    state.promptFolders = [];
    state.defaultCustomPromptInstructions = DEFAULT_CUSTOM_PROMPT_INSTRUCTIONS;
    removePromptsAndResults();
    state.prompts = [];
    state.tabs = createDefaultTabs();
    state.currentDataPath = '';
    state.currentModelPath = '';
    state.defaultFileTemplate = createDefaultFileTemplate();
    state.fileTemplates = [];
    state.analysisPromptsSettings = { prompts: [] };
    state.brainstormingPrompt = null;
    state.suggestingPrompt = null;
    state.brainstormPromptContext = [];
    state.suggestPromptContext = [];
    state.promptAgents = [];
    state.projectAgents = [];
    state.predefinedPrompts = createPredefinedPromptRoles();
    state.labels = createDefaultLabels();
    state.statuses = createDefaultStatuses();
    state.toolApprovalSettings = createDefaultToolApprovalSettings();
    state.diffsShowRemoved = false;
    state.keyboardShortcutsEnabled = true;
    state.contextTypes = [];
    state.promptUserInputs = [];
    state.promptContext = [];
    state.savedPromptContexts = [];
    state.predefinedPromptInstances = [];
  }

  function initialise(): void {
    restoreDefaultSettings();
    state.currentTab = state.tabs[0] ?? null;
    state.defaultFileTemplate ??= createDefaultFileTemplate();
  }

  function applySettings(
    blob: PartialUserProjectSettings,
    clearModels = true,
    clearLists = true,
    clearTabs = true,
    replaceSame = false,
  ): void {
    mergeUserProjectSettings(
      state,
      blob,
      { clearModels, clearLists, clearTabs, replaceSame },
      { writeModelKey: hooks.writeModelKey, removePromptsAndResults },
    );
  }

  /**
   * Parses and merges a blob. With a model id, the pack token "[model]" is replaced
   * inside the parsed texts, so a model name cannot break or extend the pack's JSON.
   */
  function applyJsonSettings(
    jsonText: string,
    clearModels?: boolean,
    clearLists?: boolean,
    clearTabs?: boolean,
    replaceSame?: boolean,
    modelId?: string,
  ): void {
    let blob = JSON.parse(jsonText) as PartialUserProjectSettings;
    if (modelId !== undefined) blob = replaceModelToken(blob, modelId);
    applySettings(blob, clearModels, clearLists, clearTabs, replaceSame);
  }

  function setFileTemplate(page: ProjectFile, name: string): ProjectFile {
    state.fileTemplates ??= [];
    const templates = state.fileTemplates;
    templates.push(createFileTemplate(page, name));
    return templates[templates.length - 1];
  }

  function removeFileTemplate(template: ProjectFile): void {
    if (!state.fileTemplates || !template) return;
    const at = state.fileTemplates.findIndex((t) => t.id === template.id);
    if (at >= 0) state.fileTemplates.splice(at, 1);
  }

  return {
    getUserProjectSettings: (withoutEtag = false) => buildUserProjectSettings(state, withoutEtag),
    removePromptsAndResults,
    restoreDefaultSettings,
    initialise,
    applySettings,
    applyJsonSettings,
    /** Checked prompts of an import: same prompts are updated in place, the others appended. */
    importPrompts: (incoming: PromptDefinition[]) => mergeImportedPrompts(state, incoming),
    setFileTemplate,
    removeFileTemplate,
  };
}
