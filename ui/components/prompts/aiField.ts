// The AI field's run and the text it takes back from an answer.
import type { EnginePrompt, PromptRequest, PromptResultRecord } from '../../lib/prompt/records';
import { createDynamicContextItem } from '../../lib/prompt/context';
import { htmlToPlainText, renderMarkdown, stripSurroundingQuotes } from '../../lib/conversions';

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

/** The answer as the field's new text: plain, trimmed, without surrounding quotation marks. */
export function answerAsFieldText(result: Pick<PromptResultRecord, 'originalText' | 'text'>): string {
  const markdown = result.originalText || result.text || '';
  return stripSurroundingQuotes((htmlToPlainText(renderMarkdown(markdown)) ?? '').trim());
}
