// The per-user settings blob saved with each project: its keys in their fixed order,
// the defaults every project starts from, and the merge of a blob (or a pack) into them.
import { mergeToolApprovalSettings } from '../agent/approval';
import { createDocumentNode } from '../pageTree';
import { updatePromptTags } from '../records/prompts';
import { withoutApiKeys } from '../modelRecords';
import type {
  AnalysisPromptEntry,
  AnalysisPromptsSettings,
  ColoredLabel,
  ModelDefinition,
  PartialUserProjectSettings,
  PredefinedPromptInstance,
  ProjectAgent,
  ProjectFile,
  PromptAgent,
  PromptDefinition,
  ResultTab,
  SavedPromptContext,
  ToolApprovalSettings,
  UserProjectSettings,
} from '../types';

/** The saved keys in the order they are written; the MD5 of the text decides cloud saves. */
export const USER_PROJECT_SETTINGS_KEYS = [
  'etag',
  'tabs',
  'prompts',
  'predefinedPromptInstances',
  'models',
  'currentModelForChatId',
  'currentPromptForChatId',
  'currentChatInsertUserQueries',
  'currentModelForAgentChatId',
  'currentPromptForAgentChatId',
  'currentReasoningEffortForAgentChat',
  'currentDataPath',
  'currentModelPath',
  'defaultFileTemplate',
  'fileTemplates',
  'analysisPromptsSettings',
  'labels',
  'statuses',
  'contextTypes',
  'promptCategories',
  'promptFolders',
  'promptAgents',
  'projectAgents',
  'savedPromptContexts',
  'hubPromptPacks',
  'modelPromptPacks',
  'defaultCustomPromptInstructions',
  'toolApprovalSettings',
  'diffsShowRemoved',
  'keyboardShortcutsEnabled',
  'brainstormingPrompt',
  'brainstormPromptContext',
  'suggestingPrompt',
  'suggestPromptContext',
] as const satisfies readonly (keyof UserProjectSettings)[];

export const DEFAULT_CUSTOM_PROMPT_INSTRUCTIONS =
  "You are an AI text editor assistant. You will read the user's input text and additional context provided and fullfil the following task as best as you can. Remember that you are integrated in text editor UI, your primary job is not to converse with user, but to provide useful output, unless the user specifies otherwise.";

export const TEMPLATE_FILE_TITLE = 'Template file';

export function createDefaultTabs(): ResultTab[] {
  return [
    { id: 1, title: 'Prompts', tabType: 'prompts', description: 'Tab for formatting the text', color: 'primary' },
    { id: 2, title: 'Chat', tabType: 'chat', description: 'Tab for chatting with AI', color: 'secondary' },
  ];
}

export function createDefaultLabels(): ColoredLabel[] {
  return [
    ['Blue', 'blue'],
    ['Red', 'red'],
    ['Green', 'green'],
    ['Yellow', 'yellow'],
    ['Orange', 'orange'],
    ['Purple', 'purple'],
    ['Pink', 'pink'],
  ].map(([label, color]) => ({ label, color }));
}

export function createDefaultStatuses(): ColoredLabel[] {
  return [
    ['To do', 'grey'],
    ['First Draft', 'black'],
    ['Revised Draft', 'brown'],
    ['Final Draft', 'blue'],
    ['Done', 'green'],
  ].map(([label, color]) => ({ label, color }));
}

export function createDefaultToolApprovalSettings(): ToolApprovalSettings {
  return {
    readFile: false,
    search: false,
    listProjectFiles: false,
    getCurrentDocument: false,
    getAvailableAIPrompts: false,
    getAllContextTypes: false,
    executeAIPrompt: true,
    setFileSummary: true,
    createFile: true,
    editDocument: true,
  };
}

/** The fields of the store "prompts" that the blob is read from and merged into. */
export interface SettingsTarget extends Omit<UserProjectSettings, 'etag'> {
  etag: string | null | undefined;
  promptContext: unknown[];
}

/** The blob with exactly its 34 keys in order; no model key ever goes into it. */
export function buildUserProjectSettings(source: SettingsTarget, withoutEtag = false): UserProjectSettings {
  const promptIds = new Set(source.prompts.map((p) => p.id));
  const out: Record<string, unknown> = {};
  for (const key of USER_PROJECT_SETTINGS_KEYS) {
    if (key === 'etag') {
      if (!withoutEtag) out.etag = source.etag;
    } else if (key === 'predefinedPromptInstances') {
      out[key] = source.predefinedPromptInstances.filter((i) => promptIds.has(i.promptId));
    } else if (key === 'models') {
      out[key] = source.models.map(withoutModelKey);
    } else {
      out[key] = source[key];
    }
  }
  return out as unknown as UserProjectSettings;
}

/** A copy of the model without a key in any of its fields (`auth`, `args` or another). */
export function withoutModelKey(model: ModelDefinition): ModelDefinition {
  return withoutApiKeys(model);
}

const FORBIDDEN_KEYS = new Set(['__proto__', 'constructor', 'prototype']);

/** A plain copy of parsed data without the keys that would reach object prototypes. */
export function withoutForbiddenKeys<T>(value: T): T {
  if (Array.isArray(value)) return value.map((v) => withoutForbiddenKeys(v)) as T;
  if (value === null || typeof value !== 'object') return value;
  const out: Record<string, unknown> = {};
  for (const key of Object.keys(value as object)) {
    if (FORBIDDEN_KEYS.has(key)) continue;
    out[key] = withoutForbiddenKeys((value as Record<string, unknown>)[key]);
  }
  return out as T;
}

/** Replaces the pack token "[model]" inside every text of parsed data (keys and values). */
export function replaceModelToken<T>(value: T, modelId: string): T {
  const swap = (text: string) => text.split('[model]').join(modelId);
  if (typeof value === 'string') return swap(value) as T;
  if (Array.isArray(value)) return value.map((v) => replaceModelToken(v, modelId)) as T;
  if (value === null || typeof value !== 'object') return value;
  const out: Record<string, unknown> = {};
  for (const key of Object.keys(value as object)) {
    const newKey = swap(key);
    if (FORBIDDEN_KEYS.has(newKey)) continue;
    out[newKey] = replaceModelToken((value as Record<string, unknown>)[key], modelId);
  }
  return out as T;
}

export interface MergeFlags {
  clearModels: boolean;
  clearLists: boolean;
  clearTabs: boolean;
  replaceSame: boolean;
}

export interface MergeHooks {
  /** Moves a model's own key into the protected key store. */
  writeModelKey: (modelId: string, key: string) => void;
  /** Empties the prompt list and the result history of every tab. */
  removePromptsAndResults: () => void;
}

const present = (v: unknown) => v !== undefined && v !== null;

/** The records of a list value; anything that is not a list of objects is ignored, not trusted. */
function records<T>(value: unknown): T[] | null {
  if (!Array.isArray(value)) return null;
  return value.filter((entry) => entry !== null && typeof entry === 'object') as T[];
}
const truthy = (v: unknown) => present(v) && v !== false && v !== 0 && v !== '';

function byLabel(list: ColoredLabel[], label: string): boolean {
  return list.some((entry) => entry.label === label);
}

function addMissingLabel(list: ColoredLabel[], label: unknown): void {
  if (typeof label === 'string' && label !== '' && !byLabel(list, label)) list.push({ label, color: '' });
}

function appendNewLabels(target: ColoredLabel[], incoming: ColoredLabel[], clear: boolean): void {
  if (clear) target.splice(0);
  for (const entry of incoming) if (!byLabel(target, entry.label)) target.push(entry);
}

function appendNewById<T extends { id: string }>(target: T[], incoming: T[]): void {
  for (const entry of incoming) if (!target.some((t) => t.id === entry.id)) target.push(entry);
}

/**
 * Merges a settings blob into the store's fields, in the fixed order of steps.
 * A project load passes the defaults (everything cleared, nothing replaced). A merge
 * that keeps the lists (a marketplace pack) only adds: it never sets the etag, the
 * tool approvals or any key, and merges agents, saved contexts and analysis entries
 * into what the writer has instead of replacing them.
 */
export function mergeUserProjectSettings(
  target: SettingsTarget,
  rawBlob: PartialUserProjectSettings,
  flags: MergeFlags,
  hooks: MergeHooks,
): void {
  if (!rawBlob || typeof rawBlob !== 'object') return;
  const blob = withoutForbiddenKeys(rawBlob);
  const { clearModels, clearLists, clearTabs, replaceSame } = flags;
  const fromPack = !clearLists;

  // 1. Models: the present one wins; an own key moves to the key store.
  const models = records<ModelDefinition>(blob.models);
  if (models) {
    if (clearModels) target.models.splice(0);
    for (const model of models) {
      if (target.models.some((m) => m.id === model.id)) continue;
      const key = model.auth?.apiKey;
      if (model.auth && 'apiKey' in model.auth) delete model.auth.apiKey;
      if (key && !fromPack) hooks.writeModelKey(model.id, key);
      target.models.push(model);
    }
  }

  // 2. The etag follows the project, never a pack.
  if (!fromPack) target.etag = blob.etag as string | null | undefined;

  // 3-6. Single values.
  if (truthy(blob.currentModelForChatId)) target.currentModelForChatId = blob.currentModelForChatId as string;
  const savedContexts = records<SavedPromptContext>(blob.savedPromptContexts);
  if (savedContexts) {
    const incoming = savedContexts;
    if (fromPack) {
      for (const entry of incoming) if (!target.savedPromptContexts.some((s) => s.name === entry.name)) target.savedPromptContexts.push(entry);
    } else {
      target.savedPromptContexts = incoming;
    }
  }
  if (present(blob.hubPromptPacks)) target.hubPromptPacks = blob.hubPromptPacks as unknown[];
  if (truthy(blob.defaultCustomPromptInstructions)) target.defaultCustomPromptInstructions = blob.defaultCustomPromptInstructions as string;
  if (present(blob.toolApprovalSettings) && typeof blob.toolApprovalSettings === 'object' && !fromPack) target.toolApprovalSettings = mergeToolApprovalSettings(createDefaultToolApprovalSettings(), blob.toolApprovalSettings);
  if (present(blob.diffsShowRemoved)) target.diffsShowRemoved = blob.diffsShowRemoved as boolean;
  if (present(blob.keyboardShortcutsEnabled)) target.keyboardShortcutsEnabled = blob.keyboardShortcutsEnabled as boolean;
  if (present(blob.modelPromptPacks)) target.modelPromptPacks = blob.modelPromptPacks as unknown[];
  if (truthy(blob.currentPromptForChatId)) target.currentPromptForChatId = blob.currentPromptForChatId as string;
  if (truthy(blob.currentModelForAgentChatId)) target.currentModelForAgentChatId = blob.currentModelForAgentChatId as string;
  if (truthy(blob.currentPromptForAgentChatId)) target.currentPromptForAgentChatId = blob.currentPromptForAgentChatId as string;
  if (truthy(blob.currentReasoningEffortForAgentChat))
    target.currentReasoningEffortForAgentChat = blob.currentReasoningEffortForAgentChat as string;
  if (present(blob.currentChatInsertUserQueries)) target.currentChatInsertUserQueries = blob.currentChatInsertUserQueries as boolean;

  // 7. Categories, kept sorted by lower-cased label as they come in.
  const categories = records<ColoredLabel>(blob.promptCategories);
  if (categories) {
    if (clearLists) target.promptCategories.splice(0);
    for (const category of categories) {
      if (byLabel(target.promptCategories, category.label)) continue;
      const key = String(category.label).toLowerCase();
      const at = target.promptCategories.findIndex((c) => String(c.label).toLowerCase() > key);
      if (at < 0) target.promptCategories.push(category);
      else target.promptCategories.splice(at, 0, category);
    }
  }

  // 8. Agents.
  const promptAgents = records<PromptAgent>(blob.promptAgents);
  if (promptAgents) {
    if (fromPack) appendNewById((target.promptAgents ??= []), promptAgents);
    else target.promptAgents = promptAgents;
  }
  const projectAgents = records<ProjectAgent>(blob.projectAgents);
  if (projectAgents) {
    if (fromPack) appendNewById((target.projectAgents ??= []), projectAgents);
    else target.projectAgents = projectAgents;
  }

  // 9. Folders.
  const folders = records<ColoredLabel>(blob.promptFolders);
  if (folders) appendNewLabels(target.promptFolders, folders, clearLists);

  // 10. Prompts: match by id or title under the same model; then drop prompts without a model.
  const prompts = records<PromptDefinition>(blob.prompts);
  if (prompts) {
    if (clearLists) {
      hooks.removePromptsAndResults();
      target.prompts.splice(0);
    }
    for (const prompt of prompts) {
      const at = target.prompts.findIndex(
        (p) => p.modelId === prompt.modelId && (p.id === prompt.id || p.title === prompt.title),
      );
      if (at >= 0 && !replaceSame) continue;
      // before anything is removed, so a record that cannot be read never costs the old prompt
      updatePromptTags(prompt);
      if (at >= 0) target.prompts.splice(at, 1);
      // the same follow-up as an edit: a prompt's folder and category are always in the lists
      addMissingLabel(target.promptFolders, prompt.folder);
      addMissingLabel(target.promptCategories, prompt.category);
      target.prompts.push(prompt);
    }
    const modelIds = new Set(target.models.map((m) => m.id));
    for (let i = target.prompts.length - 1; i >= 0; i--) {
      if (!modelIds.has(target.prompts[i].modelId)) target.prompts.splice(i, 1);
    }
  }

  // 11. Predefined prompt instances, one per (role, prompt).
  const instances = records<PredefinedPromptInstance>(blob.predefinedPromptInstances);
  if (instances) {
    if (clearLists) target.predefinedPromptInstances.splice(0);
    for (const instance of instances) {
      const known = target.predefinedPromptInstances.some(
        (i) => i.promptType === instance.promptType && i.promptId === instance.promptId,
      );
      if (!known) target.predefinedPromptInstances.push(instance);
    }
  }

  // 12. Tabs.
  const tabs = records<ResultTab>(blob.tabs);
  if (tabs) {
    if (clearTabs) target.tabs.splice(0);
    appendNewById(target.tabs as unknown as { id: string }[], tabs as unknown as { id: string }[]);
  }

  // 13-14. Paths and page templates.
  if (truthy(blob.currentDataPath)) target.currentDataPath = blob.currentDataPath as string;
  if (truthy(blob.currentModelPath)) target.currentModelPath = blob.currentModelPath as string;
  if (truthy(blob.defaultFileTemplate)) target.defaultFileTemplate = blob.defaultFileTemplate as ProjectFile;
  const templates = records<ProjectFile>(blob.fileTemplates);
  if (templates) {
    if (clearLists) target.fileTemplates.splice(0);
    target.fileTemplates.push(...templates);
  }

  // 15. Brainstorm and suggest choices.
  if (truthy(blob.brainstormingPrompt)) target.brainstormingPrompt = blob.brainstormingPrompt as UserProjectSettings['brainstormingPrompt'];
  if (truthy(blob.brainstormPromptContext)) target.brainstormPromptContext = blob.brainstormPromptContext as UserProjectSettings['brainstormPromptContext'];
  if (truthy(blob.suggestingPrompt)) target.suggestingPrompt = blob.suggestingPrompt as UserProjectSettings['suggestingPrompt'];
  if (truthy(blob.suggestPromptContext)) target.suggestPromptContext = blob.suggestPromptContext as UserProjectSettings['suggestPromptContext'];

  // 16. Analysis entries, only for prompts that exist.
  if (present(blob.analysisPromptsSettings) && typeof blob.analysisPromptsSettings === 'object') {
    const incoming = blob.analysisPromptsSettings as AnalysisPromptsSettings;
    incoming.prompts = records<AnalysisPromptEntry>(incoming.prompts) ?? [];
    if (fromPack) {
      target.analysisPromptsSettings ??= { prompts: [] };
      target.analysisPromptsSettings.prompts ??= [];
      for (const entry of incoming.prompts) {
        if (!target.analysisPromptsSettings.prompts.some((e) => e.promptId === entry.promptId)) {
          target.analysisPromptsSettings.prompts.push(entry);
        }
      }
    } else {
      target.analysisPromptsSettings = incoming;
    }
    const promptIds = new Set(target.prompts.map((p) => p.id));
    target.analysisPromptsSettings.prompts = target.analysisPromptsSettings.prompts.filter((e) => promptIds.has(e.promptId));
  }

  // 17-19. Lists.
  const labels = records<ColoredLabel>(blob.labels);
  if (labels) appendNewLabels(target.labels, labels, clearLists);
  const statuses = records<ColoredLabel>(blob.statuses);
  if (statuses) appendNewLabels(target.statuses, statuses, clearLists);
  const contextTypes = records<ColoredLabel>(blob.contextTypes);
  if (contextTypes) {
    if (clearLists) target.contextTypes.splice(0);
    target.contextTypes.push(...contextTypes);
  }
  const promptContext = records<object>(blob.promptContext);
  if (promptContext) {
    if (clearLists) target.promptContext.splice(0);
    target.promptContext.push(...promptContext);
  }
}

export interface PromptImportCounts {
  added: number;
  updated: number;
}

/**
 * Merges checked prompts of an import. A prompt of the same model with the same id or title
 * is updated in place and keeps its id, so agents, roles, actions, analysis entries and pins
 * that name it still find it; the others are appended.
 */
export function mergeImportedPrompts(target: SettingsTarget, incoming: PromptDefinition[]): PromptImportCounts {
  const counts: PromptImportCounts = { added: 0, updated: 0 };
  for (const prompt of incoming) {
    updatePromptTags(prompt);
    addMissingLabel(target.promptFolders, prompt.folder);
    addMissingLabel(target.promptCategories, prompt.category);
    const existing = target.prompts.find((p) => p.modelId === prompt.modelId && (p.id === prompt.id || p.title === prompt.title));
    if (!existing) {
      target.prompts.push(prompt);
      counts.added++;
      continue;
    }
    const keep = existing.id;
    for (const key of Object.keys(existing)) if (!(key in prompt)) delete (existing as unknown as Record<string, unknown>)[key];
    Object.assign(existing, prompt, { id: keep });
    counts.updated++;
  }
  return counts;
}

/** A new page template: the page's content, icon, view and a copy of its settings. */
export function createFileTemplate(page: ProjectFile, name: string): ProjectFile {
  const template = createDocumentNode(name);
  template.content = page.content;
  template.icon = page.icon;
  template.view = page.view;
  if (page.settings !== undefined) template.settings = JSON.parse(JSON.stringify(page.settings));
  return template;
}

export function createDefaultFileTemplate(): ProjectFile {
  return createDocumentNode(TEMPLATE_FILE_TITLE);
}
