// Names of the coloured lists (labels, statuses, context types, prompt categories and folders):
// pages and prompts hold an entry by its label text, so a rename has to reach them too.
import type { ColoredLabel, ContextId, ProjectFile, PromptDefinition } from '../types';

export type ListKind = 'labels' | 'statuses' | 'contextTypes' | 'promptCategories' | 'promptFolders';

/** An entry as the list editor shows it; icon and description are set on some lists only. */
export type ListEntry = ColoredLabel & { icon?: string; description?: string };

const same = (a: string, b: string) => a.trim().toLocaleLowerCase() === b.trim().toLocaleLowerCase();

/** Why `text` cannot name `entry` of `list`, or null when it can. */
export function labelProblem(list: readonly ColoredLabel[], entry: ColoredLabel, text: string): string | null {
  const name = text.trim();
  if (!name) return 'A name cannot be empty.';
  if (list.some((other) => other !== entry && same(String(other.label ?? ''), name))) return `"${name}" is already in the list.`;
  return null;
}

/** `base`, or the first of "base 2", "base 3", … that the list does not hold yet. */
export function freeLabel(list: readonly ColoredLabel[], base: string): string {
  const taken = (name: string) => list.some((entry) => same(String(entry.label ?? ''), name));
  if (!taken(base)) return base;
  let n = 2;
  while (taken(`${base} ${n}`)) n++;
  return `${base} ${n}`;
}

function renameLabel(label: ColoredLabel | '' | null | undefined, from: string, to: string): boolean {
  if (!label || typeof label !== 'object' || label.label !== from) return false;
  label.label = to;
  return true;
}

/** Renames the entry in the pages that carry it; returns the pages changed. */
export function renameInPages(pages: readonly ProjectFile[], kind: ListKind, from: string, to: string): ProjectFile[] {
  const changed: ProjectFile[] = [];
  for (const page of pages) {
    let hit = false;
    if (kind === 'labels') for (const label of page.labels ?? []) hit = renameLabel(label, from, to) || hit;
    if (kind === 'statuses') hit = renameLabel(page.state, from, to);
    if (kind === 'contextTypes') hit = renameLabel(page.settings?.contextType, from, to);
    if (hit) changed.push(page);
  }
  return changed;
}

const CONTEXT_TYPE_PREFIXES = ['Context Type Summary ', 'Context Type '];

function renamedContextId(id: ContextId, from: string, to: string): ContextId | null {
  const text = typeof id === 'string' ? id : id?.value;
  if (typeof text !== 'string') return null;
  const prefix = CONTEXT_TYPE_PREFIXES.find((p) => text === p + from);
  if (!prefix) return null;
  return typeof id === 'string' ? prefix + to : { ...id, value: prefix + to };
}

/** Renames a context type in a list of chosen context ids in place; true when one changed. */
export function renameContextIds(ids: ContextId[] | null | undefined, from: string, to: string): boolean {
  if (!ids) return false;
  let hit = false;
  ids.forEach((id, i) => {
    const renamed = renamedContextId(id, from, to);
    if (renamed === null) return;
    ids[i] = renamed;
    hit = true;
  });
  return hit;
}

function renameContextType(prompt: PromptDefinition, from: string, to: string): boolean {
  let hit = renameContextIds(prompt.agentDefaultContextTypes, from, to);
  for (const action of prompt.actions ?? []) {
    if (action.type !== 'Add to Context' || action.typeParameter !== from) continue;
    action.typeParameter = to;
    hit = true;
  }
  return hit;
}

/** Renames the entry in the prompts that use it; returns the prompts changed. */
export function renameInPrompts(prompts: readonly PromptDefinition[], kind: ListKind, from: string, to: string): PromptDefinition[] {
  const changed: PromptDefinition[] = [];
  for (const prompt of prompts) {
    let hit = false;
    if (kind === 'promptCategories' && prompt.category === from) {
      prompt.category = to;
      hit = true;
    } else if (kind === 'promptFolders' && prompt.folder === from) {
      prompt.folder = to;
      hit = true;
    } else if (kind === 'contextTypes') {
      hit = renameContextType(prompt, from, to);
    }
    if (hit) changed.push(prompt);
  }
  return changed;
}
