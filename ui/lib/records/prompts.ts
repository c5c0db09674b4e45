// Prompt, model and agent records with their defaults, and the tests on them.
import { generateId } from '../pageTree';
import type {
  Choice,
  ModelDefinition,
  PredefinedPromptRole,
  ProjectAgent,
  PromptAction,
  PromptAgent,
  PromptAgentLink,
  PromptDefinition,
  PromptParameter,
  PromptRun,
  ReasoningEffort,
} from '../types';

export const FIRST_TAB_ID = 1;

export interface NewPromptOptions {
  promptName?: string;
  promptDescription?: string;
  promptColor?: string;
  promptIcon?: string;
  promptCategory?: string;
  promptFolder?: string;
  systemPrompt?: string;
  userPrompt?: string;
  promptType?: string;
}

export function createPrompt(modelId: string, options: NewPromptOptions = {}): PromptDefinition {
  const systemPrompt = options.systemPrompt || '';
  return {
    id: `${modelId}_${generateId()}`,
    enabled: true,
    title: options.promptName || 'New prompt',
    description: options.promptDescription || '',
    color: options.promptColor || '',
    icon: options.promptIcon || '',
    modelId,
    category: options.promptCategory || '',
    folder: options.promptFolder || '',
    overridePromptFormat: false,
    promptFormat: '',
    tabId: FIRST_TAB_ID,
    overrideSystemPrompt: typeof options.systemPrompt === 'string' && options.systemPrompt.length > 0,
    systemPrompt,
    userPrompt: options.userPrompt || '$selection',
    inline: true,
    promptType: options.promptType || 'inline',
    hasParameters: false,
    overridePromptTimes: '1',
    parameters: [],
    settings: {},
  };
}

export function createPromptParameter(): PromptParameter {
  return {
    name: 'Parameter',
    type: 'Text',
    values: [],
    hint: '',
    default: '',
    required: false,
    prefixWith: '',
    suffixWith: '',
  };
}

export function createDefaultRun(prompt: PromptDefinition): PromptRun {
  return {
    name: 'Default Run',
    changeModel: false,
    changeTemperature: false,
    changeModelValue: prompt.modelId,
    changeTemperatureValue: 0.8,
    changePrompts: false,
  };
}

export function createPromptAction(): PromptAction {
  return { title: 'Action', type: '' };
}

export function createPromptAgentLink(): PromptAgentLink {
  return { id: generateId(), agentId: null };
}

export function createPromptAgent(): PromptAgent {
  return { id: generateId(), title: 'New Agent', type: 'Refiner', prompt: '', ignoreResultText: 'OK' };
}

export function createProjectAgent(): ProjectAgent {
  return { id: generateId(), title: 'New Agent', promptId: null, ignoreResultText: 'OK', isIndependent: false };
}

/** An unsaved prompt for the prompt selector's ad-hoc runs; the caller sets `id` and `modelId`. */
export function getCustomAdhocPrompt(promptType: string, systemPrompt: string, userPrompt: string): PromptDefinition {
  return {
    id: '[model]_Custom',
    enabled: true,
    title: 'Custom',
    description: '',
    color: '',
    modelId: '[model]',
    overridePromptFormat: false,
    promptFormat: '',
    tabId: 1,
    overrideSystemPrompt: true,
    systemPrompt,
    userPrompt,
    inline: true,
    promptType,
    hasParameters: false,
    overridePromptTimes: '1',
    parameters: [],
    settings: {},
    promptStyle: promptType === 'selection' ? 'change' : 'generate',
    info: { tags: ['context', 'input'] },
    category: 'Text',
    overrideContexts: true,
    excludedContextTypes: [],
    defaultContextTypes: null,
  };
}

/** Adds the tag once when `on`, removes it otherwise; `info.tags` is made when missing. */
export function toggleTag(prompt: PromptDefinition, tag: string, on: boolean): void {
  if (prompt.info === null || typeof prompt.info !== 'object') prompt.info = { tags: [] };
  if (!Array.isArray(prompt.info.tags)) prompt.info.tags = [];
  const at = prompt.info.tags.indexOf(tag);
  if (on && at < 0) prompt.info.tags.push(tag);
  if (!on && at >= 0) prompt.info.tags.splice(at, 1);
}

function templatesOf(prompt: PromptDefinition): string[] {
  const texts = [prompt.userPrompt, prompt.systemPrompt, prompt.userPrompt2, prompt.assistantPrompt];
  for (const run of Array.isArray(prompt.runs) ? prompt.runs : []) if (run) texts.push(run.systemPrompt, run.userPrompt);
  return texts.filter((t): t is string => typeof t === 'string');
}

/** Keeps the "context" and "input" tags in step with the templates. */
export function updatePromptTags(prompt: PromptDefinition): void {
  if (!prompt.userPrompt && !prompt.systemPrompt) return;
  const texts = templatesOf(prompt);
  toggleTag(prompt, 'context', texts.some((t) => t.includes('$context')));
  toggleTag(prompt, 'input', texts.some((t) => t.includes('$input')));
}

/** Deep copy through JSON text, as every record copy is made. */
export function deepCopy<T>(value: T): T {
  return value === undefined ? value : (JSON.parse(JSON.stringify(value)) as T);
}

/** Moves the item by delta within the list, clamped to its ends; nothing when absent. */
export function moveClamped<T>(list: T[] | null | undefined, item: T, delta: number): void {
  if (!list) return;
  const from = list.indexOf(item);
  if (from < 0) return;
  const to = Math.min(Math.max(from + delta, 0), list.length - 1);
  if (to === from) return;
  list.splice(from, 1);
  list.splice(to, 0, item);
}

/** One place earlier (-1) or later (+1); nothing at the ends or when absent. */
export function moveByOne<T>(list: T[] | null | undefined, item: T, direction: -1 | 1): void {
  if (!list) return;
  const from = list.indexOf(item);
  const to = from + direction;
  if (from < 0 || to < 0 || to >= list.length) return;
  list.splice(from, 1);
  list.splice(to, 0, item);
}

export function removeFromList<T>(list: T[] | null | undefined, item: T): void {
  if (!list) return;
  const at = list.indexOf(item);
  if (at >= 0) list.splice(at, 1);
}

// Models that take neither temperature nor top-p, but a reasoning effort.
const REASONING_MODEL_NAMES = new Set(['o1', 'o3', 'o3-mini', 'o4-mini', 'gpt-5', 'gpt-5-mini', 'gpt-5-nano']);

export function supportsTemperature(model: ModelDefinition | null | undefined): boolean {
  return !!model && !REASONING_MODEL_NAMES.has(model.modelName ?? '');
}

export function supportsTopP(model: ModelDefinition | null | undefined): boolean {
  return supportsTemperature(model);
}

export function supportsReasoningEffort(model: ModelDefinition | null | undefined): boolean {
  return !!model && REASONING_MODEL_NAMES.has(model.modelName ?? '');
}

export function isDallEModel(model: ModelDefinition | null | undefined): boolean {
  return model?.type === 'client-dall-e';
}

export const reasoningEffortLevels: ReasoningEffort[] = ['minimal', 'low', 'medium', 'high'];
export const reasoningEffortOptions: Choice<ReasoningEffort>[] = [
  { label: 'Minimal', value: 'minimal' },
  { label: 'Low', value: 'low' },
  { label: 'Medium', value: 'medium' },
  { label: 'High', value: 'high' },
];

export function createPredefinedPromptRoles(): PredefinedPromptRole[] {
  return [
    { promptType: 'Summarize Page', promptHint: 'Can be used to quickly generate file synopsies / summaries.' },
    {
      promptType: 'Prompt Description Generator',
      promptHint: 'Can be used to generate user-friendly description of AI prompts.',
    },
    { promptType: 'Prompt Refiner', promptHint: 'Can be used to refine roughly written AI prompts.' },
    {
      promptType: 'Prompt Follow-Up Generator',
      promptHint:
        'Used to generate suitable follow-up replies to AI. Instruct AI to return JSON array of objects of the following structure: [\n' +
        '\t{"title": "Option 1 Title", "followUp": "The instruction for the AI"}\n]',
    },
    { promptType: 'Word Finder', promptHint: 'Can be used when selecting text to find similar words.' },
    { promptType: 'Auto Complete', promptHint: 'Used to suggest auto completions of your sentences.' },
    { promptType: 'Quick Insert Prompt', promptHint: 'Available when you have nothing selected.' },
    { promptType: 'Quick Selection Prompt', promptHint: 'Available when you select some text.' },
  ];
}
