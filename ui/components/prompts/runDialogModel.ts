// The run dialog's rules: which placeholders a prompt includes, when it may run, the input choices,
// the creativity choices, the agent's target text and the preview's message edits.
import { htmlToPlainText, stripHtmlTags } from '../../lib/conversions';
import type { ContextItem, PromptParameterValue, TextMessage } from '../../lib/prompt/records';
import { inputCurrentFile, inputSelectedText } from '../../lib/prompt/context';

export interface PlaceholderCompletion {
  label: string;
  apply: string;
  type: string;
  info: string;
  icon?: string;
  detail: string;
}

const fixed = (label: string, info: string): PlaceholderCompletion => ({
  label,
  apply: label.slice(1),
  type: 'variable',
  info,
  detail: '',
});

/** The placeholders that prompt construction understands, with what each stands for. */
export const placeholderCompletions: readonly PlaceholderCompletion[] = [
  fixed('$input', 'The main input data for the AI to work with, usually selected text or the current file.'),
  fixed('$context', 'Prompts user for additional context to provide to AI.'),
  fixed('$textOrSelection', 'Selected text (if any text is selected) or the whole file.'),
  fixed('$selection', 'Currently selected text.'),
  fixed('$text', 'All text in the current opened file.'),
  fixed('$textBefore', 'All text before the selected text..'),
  fixed('$text2000Before', '2000 characters before the selected text.'),
  fixed('$text1000Before', '1000 characters before the selected text.'),
  fixed('$text500Before', '500 characters before the selected text.'),
  fixed('$textAfter', 'All text after the selected text.'),
  fixed('$chat', 'User chat message.'),
];

const NOT_LISTED = new Set(['$context', '$input', '$chat']);

/** Descriptions of the known placeholders in the user then the system template, each once. */
export function includedPlaceholders(prompt: { userPrompt?: string; systemPrompt?: string } | null | undefined): string[] {
  const found: string[] = [];
  const text = `${prompt?.userPrompt ?? ''}\n${prompt?.systemPrompt ?? ''}`;
  for (const [name] of text.matchAll(/\$[A-Za-z0-9]+/g)) {
    if (NOT_LISTED.has(name)) continue;
    const known = placeholderCompletions.find((c) => c.label === name);
    if (known && !found.includes(known.info)) found.push(known.info);
  }
  return found;
}

/** Every required value holds text once markup and spaces are gone (a select option by its value). */
export function parametersValid(values: PromptParameterValue[]): boolean {
  return values.every((v) => {
    if (!v.required) return true;
    const raw = v.value !== null && typeof v.value === 'object' && 'value' in v.value ? (v.value as { value: unknown }).value : v.value;
    return (htmlToPlainText(String(raw ?? '')) ?? '').trim() !== '';
  });
}

export const CREATIVITY_CHOICES = [
  { label: 'Default', value: null, icon: undefined },
  { label: 'Very Creative (temperature 1)', value: 1, icon: 'mdi-palette' },
  { label: 'Creative (temperature 0.8)', value: 0.8, icon: 'mdi-palette-outline' },
  { label: 'Deterministic (temperature 0.5)', value: 0.5, icon: 'mdi-keyboard-outline' },
  { label: 'Very Deterministic (temperature 0)', value: 0, icon: 'mdi-keyboard' },
] as const;

export type CreativityChoice = (typeof CREATIVITY_CHOICES)[number];

export const creativityOf = (temperature: number | null | undefined): CreativityChoice =>
  CREATIVITY_CHOICES.find((c) => c.value === (temperature ?? null)) ?? CREATIVITY_CHOICES[0];

export interface InputOffer {
  item: ContextItem;
  available: boolean;
  chosen: boolean;
}

/** The two input chips: each needs its source, and the two never stand together. */
export function inputOffers(
  inputs: readonly ContextItem[],
  source: { hasSelection: boolean; pageContent: string | null },
): InputOffer[] {
  const pageHasText = source.pageContent !== null && stripHtmlTags(source.pageContent).trim() !== '';
  return [
    { item: inputSelectedText, available: source.hasSelection, chosen: inputs.some((i) => i.id === inputSelectedText.id) },
    { item: inputCurrentFile, available: pageHasText, chosen: inputs.some((i) => i.id === inputCurrentFile.id) },
  ];
}

export function toggleInput(inputs: readonly ContextItem[], item: ContextItem): ContextItem[] {
  if (inputs.some((i) => i.id === item.id)) return inputs.filter((i) => i.id !== item.id);
  const other = item.id === inputSelectedText.id ? inputCurrentFile.id : inputSelectedText.id;
  return [...inputs.filter((i) => i.id !== other), { ...item }];
}

export interface AgentTarget {
  searchPrefix?: string;
  isIndependent?: boolean;
}

export const prefixedParagraphsText = (prefix: string) =>
  `All paragraphs starting with "${prefix}" in the current file, processed one by one.`;

/** What a project-agent run works on. */
export function agentRunsOn(agent: AgentTarget): string {
  if (agent.searchPrefix) return prefixedParagraphsText(agent.searchPrefix);
  if (agent.isIndependent) return 'AI chooses which paragraphs to modify';
  return 'All paragraphs in the current file, processed one by one';
}

/** Moves a message one place; nothing at the ends. */
export function moveMessage(messages: TextMessage[], index: number, delta: -1 | 1): void {
  const to = index + delta;
  if (index < 0 || index >= messages.length || to < 0 || to >= messages.length) return;
  const [message] = messages.splice(index, 1);
  messages.splice(to, 0, message);
}
