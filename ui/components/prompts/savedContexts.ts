// Named saved contexts of the run dialog: appended under any name, deleted by position.
import type { ContextItem } from '../../lib/prompt/records';
import type { SavedPromptContext } from '../../lib/types';

export const DEFAULT_CONTEXT_NAME = 'My context';

export function appendSavedContext(list: SavedPromptContext[], name: string, items: readonly ContextItem[]): void {
  list.push({ name, value: items.map((i) => ({ ...i })) as SavedPromptContext['value'] });
}

/** Removes the one entry at that position; entries of the same name stay. */
export function deleteSavedContextAt(list: SavedPromptContext[], index: number): void {
  if (Number.isInteger(index) && index >= 0 && index < list.length) list.splice(index, 1);
}
