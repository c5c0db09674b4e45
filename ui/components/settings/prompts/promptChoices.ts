// The fixed choices of the prompt editor.
export const PROMPT_TYPES = [
  { value: 'general', label: 'General Prompt', description: 'Prompt can be used everywhere, with or without selecting any text.', icon: 'mdi-creation' },
  { value: 'insert', label: 'Insert Prompt', description: 'Prompt can be triggered when you click in empty space, with no text selected.', icon: 'mdi-plus' },
  { value: 'selection', label: 'Selection Prompt', description: 'Prompt can be triggered only when you select some text.', icon: 'las la-text-width' },
  { value: 'chat', label: 'Chat Prompt', description: 'Prompt is only available in Chat tab.', icon: 'mdi-chat' },
];

export const PROMPT_STYLES = [
  { value: 'none', label: 'None' },
  { value: 'change', label: 'Change (show colored differences)' },
  { value: 'generate', label: 'Generate (generates new text)' },
  { value: 'brainstorm', label: 'Brainstorm' },
  { value: 'brainstorm-ui', label: 'Brainstorm UI' },
  { value: 'mermaid', label: 'Mermaid' },
];

export const PARAMETER_TYPES = ['Text', 'Select', 'Select (advanced)'];
