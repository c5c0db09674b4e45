// What the right panel offers and when: its views, the prompt lists of its pickers, the analysis
// button's label, and whether the page changed since the last suggestion run.
import type { PromptParameterValue } from '../../lib/prompt/records';
import type { ModelDefinition, PromptChoice, PromptDefinition } from '../../lib/types';

export type RightMenuView = 'prompts' | 'agentChat' | 'brainstorm' | 'analysis' | 'suggest';

export const TAB_PROMPTS = 1;
export const TAB_CHAT = 2;
export const TAB_AGENT_CHAT = 3;
export const TAB_BRAINSTORM = 4;
export const TAB_SUGGEST = 5;

export interface ViewOption {
  value: RightMenuView;
  label: string;
  icon: string;
  pulse: 'newPromptClass' | 'newChatClass' | 'newBrainstormClass' | 'newAnalysisClass' | 'newSuggestClass';
}

const VIEWS: ViewOption[] = [
  { value: 'prompts', label: 'Prompts', icon: 'mdi-creation-outline', pulse: 'newPromptClass' },
  { value: 'agentChat', label: 'Chat', icon: 'mdi-robot', pulse: 'newChatClass' },
  { value: 'brainstorm', label: 'Brainstorm', icon: 'mdi-head-snowflake-outline', pulse: 'newBrainstormClass' },
  { value: 'analysis', label: 'Analyse', icon: 'mdi-chart-timeline-variant-shimmer', pulse: 'newAnalysisClass' },
  { value: 'suggest', label: 'Suggest', icon: 'mdi-lightbulb-on-outline', pulse: 'newSuggestClass' },
];

/** On mobile only the chat; otherwise all five, less brainstorm or suggest without prompts for them. */
export function offeredViews(mobile: boolean, hasBrainstormPrompt: boolean, hasSuggestPrompt: boolean): ViewOption[] {
  if (mobile) return VIEWS.filter((v) => v.value === 'agentChat');
  return VIEWS.filter(
    (v) => (v.value !== 'brainstorm' || hasBrainstormPrompt) && (v.value !== 'suggest' || hasSuggestPrompt),
  );
}

export interface BadgeCounts {
  promptPages: number;
  agentChats: number;
  brainstorm: number;
  analysis: number;
  suggest: number;
}

/** The number a view's badge shows, or null when it shows none (chats count from two). */
export function badgeOf(view: RightMenuView, counts: BadgeCounts): number | null {
  const [count, from] = {
    prompts: [counts.promptPages, 1],
    agentChat: [counts.agentChats, 2],
    brainstorm: [counts.brainstorm, 1],
    analysis: [counts.analysis, 1],
    suggest: [counts.suggest, 1],
  }[view];
  return count >= from ? count : null;
}

/** The result tab a view shows; the analysis view keeps the current one. */
export function tabOfView(view: string): number | null {
  const tabs: Record<string, number> = {
    prompts: TAB_PROMPTS,
    brainstorm: TAB_BRAINSTORM,
    suggest: TAB_SUGGEST,
    chat: TAB_CHAT,
    agentChat: TAB_AGENT_CHAT,
  };
  return tabs[view] ?? null;
}

/** Picker entries: the prompt's title and, in parentheses, its model's name, sorted by label. */
export function promptChoicesOf(
  prompts: PromptDefinition[],
  modelOf: (id: string) => ModelDefinition | undefined,
): PromptChoice[] {
  return prompts
    .map((p) => ({ label: `${p.title} (${modelOf(p.modelId)?.name ?? ''})`, value: p.id }))
    .sort((a, b) => a.label.localeCompare(b.label));
}

export function wordCount(text: string | null | undefined): number {
  return (text ?? '').trim().split(/\s+/).filter((word) => word !== '').length;
}

export const analyseLabel = (words: number) => `Analyse (${words} ${words === 1 ? 'word' : 'words'})`;

export interface PageMark {
  id: string;
  content: string;
}

export function pageChangedSince(last: PageMark, page: { id: string; content: string } | null | undefined): boolean {
  return (page?.id ?? '') !== last.id || (page?.content ?? '') !== last.content;
}

/** The brainstorm view's parameter values, built anew from the chosen prompt. */
export function parameterValuesOf(prompt: PromptDefinition | null | undefined): PromptParameterValue[] {
  return (prompt?.parameters ?? []).map((p) => ({
    name: p.name,
    type: p.type,
    value: p.default,
    hint: p.hint,
    required: p.required,
    prefixWith: p.prefixWith,
    suffixWith: p.suffixWith,
    examples: p.examples,
    values: [...(p.values ?? [])],
    prompt,
  }));
}

/** Examples are written as one text, split at commas. */
export function examplesOf(examples: unknown): string[] {
  if (typeof examples !== 'string') return [];
  return examples
    .split(',')
    .map((e) => e.trim())
    .filter((e) => e !== '');
}
