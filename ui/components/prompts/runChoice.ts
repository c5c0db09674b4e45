// Hands a prompt picked in a selector to the run pipeline, with the model, creativity or reasoning
// effort chosen from the entry's menu.
import { getDocumentMarkdown, getSelectedText } from '../../stores/editor';
import { usePromptsStore } from '../../stores/prompts';
import type { PromptRequest } from '../../lib/prompt/records';
import type { PromptClick } from './promptSelectorModel';

export function requestOf(choice: PromptClick, text: string): PromptRequest {
  const request: PromptRequest = { prompt: choice.prompt, text };
  if (choice.forceModelId !== undefined) request.forceModelId = choice.forceModelId;
  if (choice.forceTemperature !== undefined) request.forceTemperature = choice.forceTemperature;
  if (choice.reasoningEffort !== undefined) request.reasoningEffort = choice.reasoningEffort;
  return request;
}

/** The selected text, or the whole page as Markdown when nothing is selected. */
export const selectionOrDocument = () => getSelectedText() || getDocumentMarkdown() || '';

export function runPromptChoice(choice: PromptClick, text: string = selectionOrDocument()) {
  return usePromptsStore().runPrompt(requestOf(choice, text));
}
