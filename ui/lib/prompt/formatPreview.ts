// What a raw-format model is sent, shown in the editors before anything runs.
import type { ModelDefinition, PromptDefinition } from '../types';
import { htmlToPromptText } from '../text/html';
import { formatRawPrompt } from './rawFormat';

type FormatModel = Pick<
  ModelDefinition,
  | 'defaultSystemPrompt'
  | 'defaultSystemPromptPrefix'
  | 'defaultSystemPromptSuffix'
  | 'defaultUserPromptPrefix'
  | 'defaultUserPromptSuffix'
  | 'defaultAssistantPromptPrefix'
>;

/** A prompt as its model formats it: the prompt's own affixes when it overrides the format. */
export function promptFormatPreview(prompt: PromptDefinition, model: FormatModel): string {
  const own = prompt.overridePromptFormat === true;
  const affix = (mine: string | undefined, theirs: string | undefined) => (own ? mine : theirs) ?? '';
  const system = prompt.overrideSystemPrompt === true ? (prompt.systemPrompt ?? '') : (model.defaultSystemPrompt ?? '');
  return formatRawPrompt(
    affix(prompt.systemPromptPrefix, model.defaultSystemPromptPrefix),
    affix(prompt.systemPromptSuffix, model.defaultSystemPromptSuffix),
    system,
    affix(prompt.userPromptPrefix, model.defaultUserPromptPrefix),
    affix(prompt.userPromptSuffix, model.defaultUserPromptSuffix),
    prompt.userPrompt ?? '',
    affix(prompt.assistantPromptPrefix, model.defaultAssistantPromptPrefix),
    '',
    (html) => htmlToPromptText(html),
  );
}

/** A model's default format around placeholders for the two messages. */
export function modelFormatPreview(model: FormatModel): string {
  const system = model.defaultSystemPrompt ? htmlToPromptText(model.defaultSystemPrompt) : '$systemMessage';
  return formatRawPrompt(
    model.defaultSystemPromptPrefix ?? '',
    model.defaultSystemPromptSuffix ?? '',
    system,
    model.defaultUserPromptPrefix ?? '',
    model.defaultUserPromptSuffix ?? '',
    '$userPrompt',
    model.defaultAssistantPromptPrefix ?? '',
    '',
  );
}
