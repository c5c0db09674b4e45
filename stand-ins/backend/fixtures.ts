// What the backend answers for its catalogues until a test replaces them.
export const MODEL_DATA = {
  models: [
    { name: 'tolvane-writer', displayName: 'Tolvane Writer', contextSize: 32768, pricePerToken: 0 },
    { name: 'tolvane-fast', displayName: 'Tolvane Fast', contextSize: 16384, pricePerToken: 0 },
  ],
};

export const OPENROUTER_MODELS = [
  { id: 'openai/gpt-4o-mini', name: 'OpenAI: GPT-4o-mini', description: 'Small and fast.', context_length: 128000 },
  { id: 'anthropic/claude-3.5-sonnet', name: 'Anthropic: Claude 3.5 Sonnet', description: 'Careful writer.', context_length: 200000 },
  { id: 'meta-llama/llama-3.1-8b-instruct', name: 'Meta: Llama 3.1 8B Instruct', description: 'Open weights.', context_length: 131072 },
  { id: 'mistralai/mistral-nemo', name: 'Mistral: Mistral Nemo', description: 'Multilingual.', context_length: 128000 },
];

// a 1×1 PNG, the picture every image generation answers with
export const TINY_PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==',
  'base64',
);
