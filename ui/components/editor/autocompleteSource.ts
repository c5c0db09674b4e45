// Ghost text comes from the first prompt of the "Auto Complete" role, run silently: no dialog,
// no result card, and the answer's white space kept so it joins the writer's sentence.
import type { EnginePrompt, PromptRequest, PromptResultRecord } from '../../lib/prompt/records';
import { usePromptsStore } from '../../stores/prompts';
import { setSuggestionSource, type SuggestionSource } from './autocompleteTrigger';

export const AUTOCOMPLETE_ROLE = 'Auto Complete';

/** What the source needs of the store "prompts". */
export interface AutocompletePrompts {
  getPredefinedPromptId(role: string): string[];
  getPromptById(id: string): unknown;
  runPrompt(request: PromptRequest): unknown;
}

function isResultRecord(value: unknown): value is PromptResultRecord {
  return typeof value === 'object' && value !== null && 'originalText' in value && 'request' in value;
}

export function createAutocompleteSource(prompts: () => AutocompletePrompts): SuggestionSource {
  return async () => {
    const store = prompts();
    const [firstId] = store.getPredefinedPromptId(AUTOCOMPLETE_ROLE);
    const prompt = firstId ? store.getPromptById(firstId) : undefined;
    if (!prompt) return null;
    const answer = await store.runPrompt({
      prompt: prompt as EnginePrompt,
      text: '',
      clear: false,
      forceBypassMoreParameters: true,
      silent: true,
      noTrim: true,
    });
    // a failed run (a guest on a cloud model, a provider error) keeps its failure on the record
    if (!isResultRecord(answer) || answer.error) return null;
    return answer.originalText ?? null;
  };
}

let installed = false;

/** Puts the prompt engine behind the editor's suggestions; later calls change nothing. */
export function installAutocompleteSource(): void {
  if (installed) return;
  installed = true;
  setSuggestionSource(createAutocompleteSource(() => usePromptsStore()));
}
