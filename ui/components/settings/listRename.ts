// A rename in one of the coloured lists: refused when empty or taken, and carried into the
// pages and prompts that hold the old name, so none of them is left with a name the list lost.
import { flattenNodes } from '../../lib/pageTree';
import { labelProblem, renameContextIds, renameInPages, renameInPrompts, type ListKind } from '../../lib/settings/coloredLists';
import type { ColoredLabel } from '../../lib/types';
import { useFilesStore } from '../../stores/files';
import { usePromptsStore } from '../../stores/prompts';

/** Renames `entry`; returns why it was refused, or null once done. */
export function renameListEntry(list: ColoredLabel[], entry: ColoredLabel, text: string, kind?: ListKind): string | null {
  const problem = labelProblem(list, entry, text);
  if (problem) return problem;
  const from = entry.label;
  const to = text.trim();
  if (from === to) return null;
  if (kind) {
    // pages first: a page may hold this very entry object, which the rename below would change unseen
    const files = useFilesStore();
    for (const page of renameInPages(flattenNodes(files.files), kind, from, to)) files.setDirty(page);
    const prompts = usePromptsStore();
    renameInPrompts(prompts.prompts, kind, from, to);
    if (kind === 'contextTypes') {
      // the contexts kept for brainstorming, suggestions and selection analysis name types too
      renameContextIds(prompts.brainstormPromptContext, from, to);
      renameContextIds(prompts.suggestPromptContext, from, to);
      for (const entry of prompts.analysisPromptsSettings?.prompts ?? []) renameContextIds(entry.contextTypes, from, to);
    }
  }
  entry.label = to;
  return null;
}
