// What the prompt list and a prompt card show: filtering, paging and shortcut conflicts.
import type { PromptDefinition } from '../../../lib/types';

export const PROMPTS_PER_PAGE = 12;

export interface PromptFilter {
  modelId?: string | null;
  category?: string | null;
  /** Ids whose titles matched the search; null while no search is set. */
  matches?: Set<string> | null;
}

/** The ids of the prompts whose lower-cased title holds the lower-cased search, or null for no search. */
export function matchTitles(prompts: readonly PromptDefinition[], search: string | null | undefined): Set<string> | null {
  if (!search) return null;
  const needle = search.toLowerCase();
  return new Set(prompts.filter((p) => String(p.title ?? '').toLowerCase().includes(needle)).map((p) => p.id));
}

export function filterPrompts(prompts: readonly PromptDefinition[], filter: PromptFilter): PromptDefinition[] {
  return prompts.filter(
    (p) =>
      (!filter.modelId || p.modelId === filter.modelId) &&
      (!filter.category || p.category === filter.category) &&
      (!filter.matches || filter.matches.has(p.id)),
  );
}

export const pageCount = (count: number) => Math.ceil(count / PROMPTS_PER_PAGE);

/** Page p (from 1) of the list. */
export function pageOf<T>(list: readonly T[], page: number): T[] {
  const start = (Math.max(1, page) - 1) * PROMPTS_PER_PAGE;
  return list.slice(start, start + PROMPTS_PER_PAGE);
}

/** The first other prompt holding the same shortcut; 0 (Alt+0) is a shortcut like the others. */
export function shortcutConflict(prompts: readonly PromptDefinition[], prompt: PromptDefinition): PromptDefinition | undefined {
  const shortcut = prompt.settings?.keyboardShortcut;
  if (shortcut === null || shortcut === undefined) return undefined;
  return prompts.find((p) => p !== prompt && p.id !== prompt.id && p.settings?.keyboardShortcut === shortcut);
}

export const SHORTCUT_OPTIONS = [1, 2, 3, 4, 5, 6, 7, 8, 9, 0].map((value) => ({ label: `Alt+${value}`, value }));

export function shortcutHint(shortcut: number | null | undefined): string {
  return shortcut === null || shortcut === undefined ? 'No keyboard shortcut assigned' : `Press Alt+${shortcut} to execute this prompt`;
}

/** The export text of one prompt: the pack's single entry as an object, not an array. */
export function singlePromptExport(packText: string): string {
  const list = JSON.parse(packText) as unknown[];
  return JSON.stringify(list.length === 1 ? list[0] : list, null, 2);
}
