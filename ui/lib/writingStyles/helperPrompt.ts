// The built-in prompt behind the chat-assisted style editor. It is not part of the prompt list;
// it works in a project whose models include its cloud model.
import type { PromptDefinition } from '../types';
import { builtInWritingStyles } from './catalogue';
import type { WritingStylePreset } from './types';

export const WRITING_STYLE_HELPER_MODEL_ID = 'cloud_gpt-4.1';

// The examples the model is shown, by name without the emoji.
const exampleStyleNames = [
  'Default (Neutral) Style',
  'Literary Fiction Style',
  'Action Thriller Style',
  'Romantic Comedy Style',
  'Horror/Suspense Style',
  'Professional/Formal Style',
  'Simple/Conversational Style',
  'Journalistic Style',
  'Humorous/Lighthearted Style',
];

const PLACEHOLDER_LINE = '$NarrativePOV $NarrativeTense';

function exampleOf(style: WritingStylePreset): string {
  const body = style.value
    .split('\n\n')
    .filter((paragraph) => paragraph.trim() !== PLACEHOLDER_LINE)
    .join('\n\n');
  return `# ${style.name}\n\n${body}`;
}

function helperSystemPrompt(): string {
  const examples = exampleStyleNames.map((name) => {
    const style = builtInWritingStyles.find((s) => s.name.endsWith(` ${name}`));
    if (!style) throw new Error(`No built-in writing style "${name}"`);
    return exampleOf(style);
  });
  return [
    'You are embedded inside Tolvane - a smart AI text editor that helps users write both fiction and non-fiction (novels, short stories, articles, marketing content - everything is possible). ' +
      "Help me refine the description of the writing style of my project. The application's AI functions are given this description with every task and must follow the style closely, so it has to say clearly how the text should sound and read.",
    'For your reference, here are examples of various well described writing styles:',
    ...examples,
    'I will provide you with my current description of writing style and you will help me improve it according to my instructions.',
    'Remember, this writing style description will be used as input for another task to rewrite text in a similar style. Be concise and use as few words as possible. Do not output anything else, only the improved writing style description. No additional paragraphs, commentaries, instructions or explanations.',
  ].join('\n\n');
}

export const writingStyleHelperPrompt: PromptDefinition = {
  id: 'cloud_gpt-4.1_Writing Style Helper',
  enabled: true,
  title: 'Writing Style Helper',
  description: 'Iterratively improve your WritingStyle.',
  color: '',
  icon: '',
  category: '',
  folder: '',
  promptFormat: '',
  guide: '',
  modelId: WRITING_STYLE_HELPER_MODEL_ID,
  overridePromptFormat: false,
  tabId: 1,
  overrideSystemPrompt: true,
  systemPrompt: helperSystemPrompt(),
  userPrompt: '$input',
  inline: true,
  promptType: 'general',
  hasParameters: false,
  overridePromptTimes: '1',
  parameters: [],
  settings: {},
  promptStyle: 'generate',
  hasExtendedChatMessages: false,
  overrideContexts: true,
};
