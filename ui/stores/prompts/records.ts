// Actions of the store "prompts" on its records: prompts and their parts, models, agents and lists.
import { computed } from 'vue';
import { generateId } from '../../lib/pageTree';
import {
  createDefaultRun,
  createPrompt,
  createPromptAction,
  createPromptAgent,
  createPromptAgentLink,
  createPromptParameter,
  createProjectAgent,
  deepCopy,
  getCustomAdhocPrompt,
  moveByOne,
  moveClamped,
  removeFromList,
  updatePromptTags,
  type NewPromptOptions,
} from '../../lib/records/prompts';
import type {
  AnalysisPromptEntry,
  ColoredLabel,
  ModelDefinition,
  PredefinedPromptRole,
  ProjectAgent,
  ProjectFile,
  PromptAction,
  PromptAgent,
  PromptAgentLink,
  PromptChoice,
  PromptDefinition,
  PromptParameter,
  PromptRun,
} from '../../lib/types';
import type { PromptsState } from './state';

type Changes = Record<string, unknown>;

const PROMPT_KEYS = [
  'enabled', 'title', 'description', 'guide', 'resultsSeparator', 'color', 'icon', 'systemPrompt', 'category', 'folder',
  'enablePromptRuns', 'userPrompt', 'userPrompt2', 'assistantPrompt', 'overridePromptTimes', 'overrideContexts',
  'reasoningEffort', 'defaultContextTypes', 'excludedContextTypes', 'promptType', 'promptStyle', 'hasParameters',
  'overrideSystemPrompt', 'overridePromptFormat', 'systemPromptPrefix', 'systemPromptSuffix', 'userPromptPrefix',
  'userPromptSuffix', 'assistantPromptPrefix', 'assistantPromptSuffix', 'hasExtendedChatMessages',
  'hasResultsSeparator', 'targetLanguage', 'sourceLanguage', 'canBeUsedByAgent', 'agentDefaultContextTypes',
] as const;

const PROMPT_SETTINGS_KEYS = [
  'overrideTopP', 'overrideTemperature', 'overrideMaxTokens', 'overridePresencePenalty', 'overrideFrequencyPenalty',
  'expandPrompts', 'hiddenInPromptSelector', 'pinnedGlobally', 'keyboardShortcut', 'temperature', 'maxTokens', 'topP',
  'frequencyPenalty', 'presencePenalty',
] as const;

const PARAMETER_KEYS = ['name', 'type', 'default', 'hint', 'prefixWith', 'suffixWith', 'required', 'examples'] as const;

const MODEL_KEYS = [
  'name', 'description', 'modelName', 'modelQuants', 'type', 'enabled', 'defaultReasoningEffort', 'promptTimes',
  'defaultSystemPrompt', 'defaultSystemPromptPrefix', 'defaultSystemPromptSuffix', 'defaultUserPromptPrefix',
  'defaultUserPromptSuffix', 'defaultAssistantPromptPrefix', 'defaultAssistantPromptSuffix', 'defaultStopStrings',
  'defaultTemperature', 'defaultMaxTokens', 'defaultTopP', 'defaultMinP', 'defaultTopK', 'defaultFrequencyPenalty',
  'defaultPresencePenalty', 'defaultRepeatPenalty', 'contextSize', 'gpuLayers',
] as const;

const FORBIDDEN_KEYS = new Set(['__proto__', 'constructor', 'prototype']);

/** Copies each listed key that is present (not undefined) in the changes. */
function copyPresent(target: object, changes: Changes | null | undefined, keys: readonly string[]): void {
  if (!changes) return;
  for (const key of keys) {
    if (changes[key] !== undefined) (target as Changes)[key] = changes[key];
  }
}

/** Editors pass choice objects ({label, value}); the record keeps the value. */
function choiceValue(value: unknown): unknown {
  return value !== null && typeof value === 'object' && 'value' in value ? (value as { value: unknown }).value : value;
}

export interface PromptRequestLike {
  forceModelId?: string | null;
  prompt?: { modelId?: string } | null;
}

export interface RecordHooks {
  /** Stores a model's own key in the protected key store. */
  writeModelKey: (modelId: string, key: string | null | undefined) => Promise<void>;
}

/** Appends and answers the list's own (reactive) element, so later edits are seen. */
function pushed<T>(list: T[], item: T): T {
  list.push(item);
  return list[list.length - 1];
}

/** The list under the key, made when missing, read back through the owner (so reactive too). */
function listOf<O extends object, K extends keyof O>(owner: O, key: K): NonNullable<O[K]> {
  owner[key] ??= [] as O[K];
  return owner[key] as NonNullable<O[K]>;
}

export function createPromptRecordActions(state: PromptsState, hooks: RecordHooks) {
  // --- prompts -------------------------------------------------------------

  function addToLabelList(list: ColoredLabel[], label: string | undefined): void {
    if (label && !list.some((entry) => entry.label === label)) list.push({ label, color: '' });
  }

  function onUpdatePrompt(prompt: PromptDefinition): void {
    if (!prompt) return;
    updatePromptTags(prompt);
    addToLabelList(state.promptFolders, prompt.folder);
    addToLabelList(state.promptCategories, prompt.category);
  }

  function onEnablePromptRuns(prompt: PromptDefinition): void {
    if (prompt.enablePromptRuns && !(prompt.runs && prompt.runs.length > 0)) prompt.runs = [createDefaultRun(prompt)];
  }

  function addNewPrompt(modelId: string, options?: NewPromptOptions): PromptDefinition {
    const prompt = pushed(state.prompts, createPrompt(modelId, options));
    onUpdatePrompt(prompt);
    return prompt;
  }

  function updatePrompt(prompt: PromptDefinition, changes: Changes): void {
    if (!prompt || !changes) return;
    copyPresent(prompt, changes, PROMPT_KEYS);
    if (changes.tabId !== undefined) prompt.tabId = choiceValue(changes.tabId) as number;
    if (changes.modelId !== undefined) prompt.modelId = choiceValue(changes.modelId) as string;
    if (changes.enablePromptRuns !== undefined) onEnablePromptRuns(prompt);
    prompt.settings ??= {};
    copyPresent(prompt.settings, changes, PROMPT_SETTINGS_KEYS);
    onUpdatePrompt(prompt);
  }

  function updatePromptSettingsDynamic(prompt: PromptDefinition, key: string, value: unknown): void {
    if (!prompt || !key || FORBIDDEN_KEYS.has(key)) return;
    prompt.settings ??= {};
    prompt.settings[key] = value;
    onUpdatePrompt(prompt);
  }

  function clonePrompt(prompt: PromptDefinition): PromptDefinition | undefined {
    const at = state.prompts.indexOf(prompt);
    const clone = deepCopy(prompt);
    clone.id = generateId();
    clone.title = `${prompt.title} (clone)`;
    const index = at < 0 ? state.prompts.length : at;
    state.prompts.splice(index, 0, clone);
    state.lastPromptUpdate = Date.now();
    return state.prompts[index];
  }

  const removePrompt = (prompt: PromptDefinition) => removeFromList(state.prompts, prompt);
  const pushPromptOrder = (prompt: PromptDefinition, delta: number) => moveClamped(state.prompts, prompt, delta);
  const getPromptById = (id: string) => state.prompts.find((p) => p.id === id);

  // --- parameters ----------------------------------------------------------

  function addPromptParameter(prompt: PromptDefinition): PromptParameter {
    const parameter = pushed(listOf(prompt, 'parameters'), createPromptParameter());
    onUpdatePrompt(prompt);
    return parameter;
  }

  function updatePromptParameter(prompt: PromptDefinition, parameter: PromptParameter, changes: Changes): void {
    copyPresent(parameter, changes, PARAMETER_KEYS);
    onUpdatePrompt(prompt);
  }

  function deletePromptParameter(prompt: PromptDefinition, parameter: PromptParameter): void {
    removeFromList(prompt.parameters, parameter);
    onUpdatePrompt(prompt);
  }

  function pushParameterOrder(prompt: PromptDefinition, parameter: PromptParameter, delta: number): void {
    moveClamped(prompt.parameters, parameter, delta);
    onUpdatePrompt(prompt);
  }

  function addPromptParameterValue(prompt: PromptDefinition, parameter: PromptParameter): void {
    listOf(parameter, 'values').push('');
    onUpdatePrompt(prompt);
  }

  function deletePromptParameterValue(prompt: PromptDefinition, parameter: PromptParameter, index: number): void {
    if (parameter.values && index >= 0 && index < parameter.values.length) parameter.values.splice(index, 1);
    onUpdatePrompt(prompt);
  }

  function updateParameterValue(prompt: PromptDefinition, parameter: PromptParameter, index: number, value: string): void {
    if (parameter.values && index >= 0 && index < parameter.values.length) parameter.values[index] = value;
    onUpdatePrompt(prompt);
  }

  // --- result actions ------------------------------------------------------

  function addPromptAction(prompt: PromptDefinition): PromptAction {
    const action = pushed(listOf(prompt, 'actions'), createPromptAction());
    onUpdatePrompt(prompt);
    return action;
  }

  function updatePromptAction(prompt: PromptDefinition, action: PromptAction, changes: Changes): void {
    copyPresent(action, changes, ['title', 'type', 'typeParameter']);
    onUpdatePrompt(prompt);
  }

  function deletePromptAction(prompt: PromptDefinition, action: PromptAction): void {
    removeFromList(prompt.actions, action);
    onUpdatePrompt(prompt);
  }

  // --- prompt agent links --------------------------------------------------

  function addPromptPromptAgent(prompt: PromptDefinition): PromptAgentLink {
    const link = pushed(listOf(prompt, 'agents'), createPromptAgentLink());
    onUpdatePrompt(prompt);
    return link;
  }

  function updatePromptPromptAgent(prompt: PromptDefinition, link: PromptAgentLink, changes: Changes): void {
    copyPresent(link, changes, ['agentId']);
    onUpdatePrompt(prompt);
  }

  function deletePromptPromptAgent(prompt: PromptDefinition, link: PromptAgentLink): void {
    removeFromList(prompt.agents, link);
    onUpdatePrompt(prompt);
  }

  function movePromptPromptAgentUp(prompt: PromptDefinition, link: PromptAgentLink): void {
    moveByOne(prompt.agents, link, -1);
    onUpdatePrompt(prompt);
  }

  function movePromptPromptAgentDown(prompt: PromptDefinition, link: PromptAgentLink): void {
    moveByOne(prompt.agents, link, 1);
    onUpdatePrompt(prompt);
  }

  // --- chained runs --------------------------------------------------------

  function addPromptRun(prompt: PromptDefinition): PromptRun {
    onEnablePromptRuns(prompt);
    const runs = listOf(prompt, 'runs');
    const run = pushed(runs, {
      ...createDefaultRun(prompt),
      name: `Run ${runs.length + 1}`,
      systemPrompt: prompt.systemPrompt,
      userPrompt: '$output.Run 1',
    } as PromptRun);
    onUpdatePrompt(prompt);
    return run;
  }

  const removePromptRun = (prompt: PromptDefinition, run: PromptRun) => removeFromList(prompt.runs, run);

  // --- sticky prompts and packs --------------------------------------------

  function getStickyPrompts(page: ProjectFile | null | undefined): PromptDefinition[] {
    const sticky = page?.settings?.stickyPrompts ?? [];
    const enabled = state.prompts.filter((p) => p.enabled);
    const here = enabled.filter((p) => sticky.includes(p.id));
    // a prompt pinned both on the page and globally is listed once, in its page place
    return [...here, ...enabled.filter((p) => p.settings?.pinnedGlobally === true && !here.includes(p))];
  }

  const hasStickyPrompts = (page: ProjectFile | null | undefined) => (page?.settings?.stickyPrompts?.length ?? 0) > 0;

  function exportPromptPack(prompts: PromptDefinition[]): string {
    const copies = prompts.map((prompt) => {
      const copy = deepCopy(prompt);
      copy.id = `[model]_${prompt.title}`;
      copy.modelId = '[model]';
      return copy;
    });
    return JSON.stringify(copies, null, 2);
  }

  // --- models --------------------------------------------------------------

  /** Copies the model fields; a key goes to the protected key store, never into the record. */
  function updateModel(model: ModelDefinition, changes: Changes): Promise<void> | undefined {
    if (!model || !changes) return undefined;
    copyPresent(model, changes, MODEL_KEYS);
    for (const key of ['url', 'apiCallType', 'inferenceEngine'] as const) {
      if (changes[key] !== undefined) (model.args ??= {})[key] = changes[key] as string;
    }
    if (changes.apiKey === undefined) return undefined;
    if (model.auth && 'apiKey' in model.auth) delete model.auth.apiKey;
    return hooks.writeModelKey(model.id, changes.apiKey as string | null);
  }

  const pushModelOrder = (model: ModelDefinition, delta: number) => moveClamped(state.models, model, delta);
  const getModel = (id: string | null | undefined) => state.models.find((m) => m.id === id);
  const getModelFromRequest = (request: PromptRequestLike | null | undefined) =>
    getModel(request?.forceModelId || request?.prompt?.modelId);

  // --- agents --------------------------------------------------------------

  function addPromptAgent(agent?: PromptAgent): PromptAgent {
    return pushed(listOf(state, 'promptAgents'), agent ?? createPromptAgent());
  }

  function addProjectAgent(agent?: ProjectAgent): ProjectAgent {
    return pushed(listOf(state, 'projectAgents'), agent ?? createProjectAgent());
  }

  const updatePromptAgent = (agent: PromptAgent, changes: Changes) =>
    copyPresent(agent, changes, ['title', 'type', 'prompt', 'ignoreResultText', 'allowMultipleRuns', 'maxRuns']);
  const updateProjectAgent = (agent: ProjectAgent, changes: Changes) =>
    copyPresent(agent, changes, ['title', 'description', 'promptId', 'searchPrefix', 'isIndependent', 'ignoreResultText']);

  // --- coloured lists ------------------------------------------------------

  function addListItem(list: ColoredLabel[], label: string, color: string, callback?: (label: string) => void): void {
    list.push({ label, color });
    callback?.(label);
  }

  function findOrAppend(list: ColoredLabel[], label: string, color = ''): ColoredLabel {
    const existing = list.find((entry) => entry.label === label);
    if (existing) return existing;
    list.push({ label, color });
    return list[list.length - 1];
  }

  function getCategories(): string[] {
    const seen: string[] = [];
    for (const prompt of state.prompts) if (prompt.category && !seen.includes(prompt.category)) seen.push(prompt.category);
    return seen;
  }

  // --- predefined prompt roles ---------------------------------------------

  const roleName = (role: string | PredefinedPromptRole) => (typeof role === 'string' ? role : role?.promptType);

  function addPredefinedPrompt(role: string | PredefinedPromptRole, promptId: string): void {
    const name = roleName(role);
    const known = state.predefinedPrompts.find((r) => r.promptType === name);
    if (!known) return;
    if (state.predefinedPromptInstances.some((i) => i.promptType === name && i.promptId === promptId)) return;
    state.predefinedPromptInstances.push({ promptType: name, promptId, promptHint: known.promptHint });
  }

  function removePredefinedPrompts(role: string | PredefinedPromptRole): void {
    const name = roleName(role);
    state.predefinedPromptInstances = state.predefinedPromptInstances.filter((i) => i.promptType !== name);
  }

  function getPredefinedPromptId(role: string | PredefinedPromptRole): string[] {
    const name = roleName(role);
    return state.predefinedPromptInstances
      .filter((i) => i.promptType === name && state.prompts.some((p) => p.id === i.promptId))
      .map((i) => i.promptId);
  }

  // --- selection analysis entries ------------------------------------------

  /** A prompt is listed once; choosing it again gives its entry as it stands. */
  function addAnalysisPrompt(choice: PromptChoice): AnalysisPromptEntry {
    const list = listOf(state.analysisPromptsSettings, 'prompts');
    const listed = list.find((e) => e.promptId === choice.value);
    if (listed) return listed;
    return pushed(list, { promptId: choice.value, enabled: true, runOnSelection: true });
  }

  function updateAnalysisPrompt(entry: AnalysisPromptEntry, changes: Changes): void {
    for (const key of Object.keys(changes ?? {})) {
      if (!FORBIDDEN_KEYS.has(key)) Object.assign(entry, { [key]: changes[key] });
    }
  }

  // --- getters -------------------------------------------------------------

  const enabledOf = (test: (p: PromptDefinition) => boolean) => computed(() => state.prompts.filter((p) => p.enabled && test(p)));
  const typeIn = (...types: string[]) => (p: PromptDefinition) => types.includes(p.promptType);

  return {
    selectionPrompts: enabledOf(typeIn('selection', 'general')),
    insertPrompts: enabledOf(typeIn('insert', 'general')),
    selectionAnalysisPrompts: enabledOf(typeIn('selectionAnalysis')),
    selectionAnalysisAvailablePrompts: enabledOf(typeIn('selectionAnalysis', 'selection', 'general')),
    brainstormingPrompts: enabledOf((p) => p.promptStyle === 'brainstorm'),
    suggestingPrompts: enabledOf((p) => p.promptStyle === 'brainstorm'),

    addNewPrompt,
    updatePrompt,
    updatePromptSettingsDynamic,
    onUpdatePrompt,
    clonePrompt,
    removePrompt,
    pushPromptOrder,
    getPromptById,
    addPromptParameter,
    updatePromptParameter,
    deletePromptParameter,
    pushParameterOrder,
    addPromptParameterValue,
    deletePromptParameterValue,
    updateParameterValue,
    addPromptAction,
    updatePromptAction,
    deletePromptAction,
    addPromptPromptAgent,
    updatePromptPromptAgent,
    deletePromptPromptAgent,
    movePromptPromptAgentUp,
    movePromptPromptAgentDown,
    onEnablePromptRuns,
    addPromptRun,
    removePromptRun,
    getCustomAdhocPrompt,
    getStickyPrompts,
    hasStickyPrompts,
    exportPromptPack,

    updateModel,
    pushModelOrder,
    getModel,
    getModelFromRequest,

    addPromptAgent,
    addProjectAgent,
    updatePromptAgent,
    updateProjectAgent,
    deletePromptAgent: (agent: PromptAgent) => removeFromList(state.promptAgents, agent),
    deleteProjectAgent: (agent: ProjectAgent) => removeFromList(state.projectAgents, agent),
    movePromptAgentUp: (agent: PromptAgent) => moveByOne(state.promptAgents, agent, -1),
    movePromptAgentDown: (agent: PromptAgent) => moveByOne(state.promptAgents, agent, 1),
    moveProjectAgentUp: (agent: ProjectAgent) => moveByOne(state.projectAgents, agent, -1),
    moveProjectAgentDown: (agent: ProjectAgent) => moveByOne(state.projectAgents, agent, 1),

    addListItem,
    removeListItem: (list: ColoredLabel[], item: ColoredLabel) => removeFromList(list, item),
    moveListItemUp: (list: ColoredLabel[], item: ColoredLabel) => moveByOne(list, item, -1),
    moveListItemDown: (list: ColoredLabel[], item: ColoredLabel) => moveByOne(list, item, 1),
    createCategory: (label: string) => findOrAppend(state.promptCategories, label),
    createFolder: (label: string) => findOrAppend(state.promptFolders, label),
    pushCategoryOrder: (category: ColoredLabel, delta: number) => moveClamped(state.promptCategories, category, delta),
    getCategories,
    addContextType: (label: string, color: string) => findOrAppend(state.contextTypes, label, color),

    addPredefinedPrompt,
    removePredefinedPrompts,
    getPredefinedPromptId,

    addAnalysisPrompt,
    removeAnalysisPrompt: (entry: AnalysisPromptEntry) => removeFromList(state.analysisPromptsSettings.prompts, entry),
    updateAnalysisPrompt,
    moveAnalysisPrompt: (entry: AnalysisPromptEntry, delta: number) =>
      moveClamped(state.analysisPromptsSettings.prompts, entry, delta),
  };
}
