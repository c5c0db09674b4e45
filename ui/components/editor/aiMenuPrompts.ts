// Which prompt the editor's AI menus run, with which text, and when the selection menu shows.
// Everything outside (the prompt store, the editor's readers) comes in as arguments.
import type { EnginePrompt, PromptRequest, PromptResultRecord, TextMessage } from '../../lib/prompt/records';

export const WORD_FINDER_ROLE = 'Word Finder';
export const QUICK_INSERT_ROLE = 'Quick Insert Prompt';
export const QUICK_SELECTION_ROLE = 'Quick Selection Prompt';

/** What the menus need of the store "prompts". */
export interface MenuPrompts {
  getPredefinedPromptId(role: string): string[];
  getPromptById(id: string): unknown;
  runPrompt(request: PromptRequest): unknown;
}

/** The prompts assigned to a role, in the order of the assignments, skipping ones that are gone. */
export function rolePrompts(prompts: MenuPrompts, role: string): EnginePrompt[] {
  return prompts
    .getPredefinedPromptId(role)
    .map((id) => prompts.getPromptById(id) as EnginePrompt | null | undefined)
    .filter((p): p is EnginePrompt => !!p);
}

/** The chosen prompt while it still belongs to the role, else the role's first. */
export function promptInEffect(chosenId: string | null, prompts: EnginePrompt[]): EnginePrompt | null {
  return prompts.find((p) => p.id === chosenId) ?? prompts[0] ?? null;
}

/** A run that failed silently keeps its failure on the record: it counts as no answer. */
export function answeredRecord(value: unknown): PromptResultRecord | null {
  if (typeof value !== 'object' || value === null) return null;
  const record = value as PromptResultRecord;
  if (!('originalText' in record) || !('request' in record) || record.error) return null;
  return record;
}

/** Readers of the live editor's text, as the run needs them. */
export interface ChoiceTexts {
  selectedText(): string | null;
  documentMarkdown(): string | null;
  selectionChatMessages(): TextMessage[] | null;
}

/** The text a prompt picked from a selector runs on. */
export function textForChosenPrompt(promptType: string, texts: ChoiceTexts): string | TextMessage[] | null {
  if (promptType === 'chat') return texts.selectionChatMessages();
  const selected = texts.selectedText();
  if (selected) return selected;
  if (promptType === 'general' || promptType === 'insert') return texts.documentMarkdown();
  return null;
}

export interface PromptChoice {
  prompt: EnginePrompt;
  forceModelId?: string | null;
  forceTemperature?: number | null;
  reasoningEffort?: string | null;
}

const FOCUS_FIRST = ['general', 'selection', 'selectionAnalysis'];

/** Runs a prompt picked from a selector; the run dialog and where the answer goes are the pipeline's. */
export function runChosenPrompt(
  choice: PromptChoice,
  deps: { prompts: MenuPrompts; texts: ChoiceTexts; focusEditor(): void },
): unknown {
  const type = choice.prompt.promptType ?? '';
  if (FOCUS_FIRST.includes(type)) deps.focusEditor();
  return deps.prompts.runPrompt({
    prompt: choice.prompt,
    text: textForChosenPrompt(type, deps.texts),
    forceModelId: choice.forceModelId,
    forceTemperature: choice.forceTemperature,
    reasoningEffort: choice.reasoningEffort,
  });
}

export interface SelectionRange {
  from: number;
  to: number;
  empty: boolean;
}

/** An agent's proposal waiting for the writer, as the selection menu needs to know it. */
export interface PendingProposal {
  paragraphRange?: { from: number; to: number } | null;
}

/** The selection menu shows over any selection, unless it overlaps a proposal still waiting. */
export function selectionMenuShows(
  selection: SelectionRange,
  proposal: PendingProposal | null | undefined,
  agentStopped: boolean,
): boolean {
  if (selection.empty) return false;
  const range = proposal?.paragraphRange;
  if (range && !agentStopped && selection.from < range.to && selection.to > range.from) return false;
  return true;
}

export type MenuEntry = 'aiPrompts' | 'wordFinder' | 'analysis' | 'quickCommand';

/** What decides the first row of a menu. */
export interface MenuFacts {
  buttonsShown: boolean;
  narrow: boolean;
  wordFinderPrompts: number;
  /** Analysis prompts listed in the analysis settings, whatever their switches. */
  analysisPrompts: number;
  quickPrompts: number;
  boxOpen: boolean;
}

/** The buttons of the selection menu or of the cursor menu, left to right. */
export function menuEntries(menu: 'selection' | 'cursor', facts: MenuFacts): MenuEntry[] {
  if (!facts.buttonsShown || facts.narrow) return [];
  const entries: MenuEntry[] = ['aiPrompts'];
  if (menu === 'selection') {
    if (facts.wordFinderPrompts > 0) entries.push('wordFinder');
    if (facts.analysisPrompts > 0) entries.push('analysis');
  }
  if (!facts.boxOpen && facts.quickPrompts > 0) entries.push('quickCommand');
  return entries;
}
