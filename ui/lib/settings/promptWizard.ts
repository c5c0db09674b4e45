// The create-prompt wizard's rules: which step may go on, the example prompts, the refinement
// run and the fields of the prompt it makes.
import type { EnginePrompt, PromptRequest } from '../prompt/records';
import type { NewPromptOptions } from '../records/prompts';

export const WIZARD_STEPS = 3;

/** "Continue" (steps 1 and 2) needs a name of at least two characters. */
export function canContinue(name: string | null | undefined): boolean {
  return (name ?? '').length >= 2;
}

/** "Create Prompt" needs a name. */
export function canCreate(name: string | null | undefined): boolean {
  return (name ?? '').length > 0;
}

/** The name field's rule: an empty name says so. */
export function nameRule(name: string | null | undefined): true | string {
  return canCreate(name) || 'Prompt name is required';
}

/** The step after moving by `delta`, kept within the wizard's steps. */
export function movedStep(step: number, delta: number): number {
  return Math.min(WIZARD_STEPS, Math.max(1, step + delta));
}

export interface WizardExample {
  label: string;
  color: string;
  tooltip: string | null;
  systemPrompt: string;
  userPrompt: string;
}

const PROVIDED_TEXT = ' This prompt receives the selected text and executes instructions on it. ';

export const WIZARD_EXAMPLES: readonly WizardExample[] = [
  { label: 'Empty Prompt', color: 'green-7', tooltip: PROVIDED_TEXT, systemPrompt: 'Read the provided text and ...', userPrompt: '$textOrSelection' },
  {
    label: 'Empty Prompt with Context',
    color: 'green-7',
    tooltip: `${PROVIDED_TEXT}It allows for providing optional context. `,
    systemPrompt: 'Read the provided text and ... \n\n$context',
    userPrompt: '$textOrSelection',
  },
  {
    label: 'Simple Example: Summarize',
    color: 'grey-7',
    tooltip: ' This prompt reads the selected text and summarizes it. ',
    systemPrompt: 'Summarize the following text into one paragraph.',
    userPrompt: '$textOrSelection',
  },
  {
    label: 'Advanced Example: Role Grammar Corrector',
    color: 'grey-7',
    tooltip: null,
    systemPrompt:
      'I want you be a grammar corrector. I will provide you with text and you will reply with the same text, but correct grammar, spelling or punctuation errors. Do not reply anything else.',
    userPrompt: '$textOrSelection',
  },
];

/** A silent run of the refiner prompt on the instructions, without the run dialog or added context. */
export function refineRequest(refiner: EnginePrompt, instructions: string, onOutput: PromptRequest['onOutput']): PromptRequest {
  return {
    prompt: refiner,
    text: instructions,
    clear: true,
    forceBypassMoreParameters: true,
    appendContext: null,
    silent: true,
    onOutput,
  };
}

/** The refiner's entry in the menu: its title and, in parentheses, its model's name. */
export function refinerLabel(title: string, modelName: string | undefined): string {
  return `${title} (${modelName ?? ''})`;
}

export interface WizardFields {
  name: string;
  description: string;
  color: string;
  icon: string;
  promptType: string;
  category: string | null;
  folder: string | null;
  systemPrompt: string;
  userPrompt: string;
}

/** The fields the wizard hands to the prompt list for a new prompt. */
export function newPromptFields(fields: WizardFields): NewPromptOptions {
  return {
    promptName: fields.name,
    promptDescription: fields.description,
    promptColor: fields.color,
    promptIcon: fields.icon,
    promptType: fields.promptType,
    promptCategory: fields.category ?? '',
    promptFolder: fields.folder ?? '',
    systemPrompt: fields.systemPrompt,
    userPrompt: fields.userPrompt,
  };
}
