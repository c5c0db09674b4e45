// Imports prompts pasted as JSON: every record is checked first, so a bad file adds nothing.
import { checkPromptImportText, describeRefused } from '../../../lib/settings/promptImport';
import { replaceModelToken, type PromptImportCounts } from '../../../lib/settings/userSettings';
import type { PromptDefinition } from '../../../lib/types';

export interface ImportTarget {
  models: { id: string }[];
  importPrompts: (incoming: PromptDefinition[]) => PromptImportCounts;
}

export interface ImportOutcome {
  ok: boolean;
  message: string;
  caption?: string;
}

/** Exported prompts carry the token "[model]" in place of a model; it becomes the chosen model. */
export function importPromptsText(target: ImportTarget, text: string, modelId: string | null): ImportOutcome {
  const check = checkPromptImportText(text);
  if (check.refused.length > 0) {
    return { ok: false, message: 'No prompts were imported', caption: describeRefused(check.refused) };
  }
  const incoming = modelId ? replaceModelToken(check.prompts, modelId) : check.prompts;
  const known = new Set(target.models.map((m) => m.id));
  const unknown = incoming.filter((p) => !known.has(p.modelId));
  if (unknown.length > 0) {
    return {
      ok: false,
      message: 'No prompts were imported',
      caption: unknown.map((p) => `"${p.title}": its AI model is not in this project`).join('\n'),
    };
  }
  // matching prompts (same model, same id or title) are updated in place by the imported ones
  const { added, updated } = target.importPrompts(incoming);
  return {
    ok: true,
    message: incoming.length === 1 ? 'Imported 1 prompt' : `Imported ${incoming.length} prompts`,
    caption: `${added} added, ${updated} updated`,
  };
}
