// The AI field's run and the text it takes back from an answer.
import type { EnginePrompt, PromptRequest } from '../../lib/prompt/records';
import { createDynamicContextItem } from '../../lib/prompt/context';
import { htmlToPlainText, stripSurroundingQuotes } from '../../lib/conversions';

/** A silent run of the prompt on the field's input text, handed in as context too. */
export function aiFieldRequest(prompt: EnginePrompt, input: string, onOutput: PromptRequest['onOutput']): PromptRequest {
  return {
    prompt,
    text: input,
    clear: true,
    forceBypassMoreParameters: true,
    silent: true,
    appendContext: [createDynamicContextItem('Input text', input)],
    onOutput,
  };
}

/** The card's text as the field's new text: plain, trimmed, without surrounding quotation marks. */
export function fieldTextOf(cardText: string): string {
  return stripSurroundingQuotes((htmlToPlainText(cardText) ?? '').trim());
}
