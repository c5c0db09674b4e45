// The three built-in model pack templates. "[model]" in ids stands for the model id the builder
// picks; the texts are the products' own.
export interface ModelPackTemplate {
  meta: Record<string, unknown>;
  models: Record<string, unknown>[];
  prompts: Record<string, unknown>[];
}

export interface LocalServerUrls {
  /** The local Ollama server, e.g. "http://127.0.0.1:11434/". */
  ollamaUrl: string;
  /** The local LM Studio server, e.g. "http://127.0.0.1:1234/". */
  lmStudioUrl: string;
}

const withSlash = (url: string) => (url.endsWith('/') ? url : url + '/');

/** The local servers' base URLs as the templates store them (with a trailing "/"). */
export function localServerUrls(ollamaUrl: string, lmStudioPort: number): LocalServerUrls {
  return { ollamaUrl: withSlash(ollamaUrl), lmStudioUrl: `http://127.0.0.1:${lmStudioPort}/` };
}

const commonModel = {
  canBeDeleted: true,
  availableModelQuants: ['Q8_0', 'Q6_K', 'Q5_K_M', 'Q4_K_M'],
  modelQuants: 'Q8_0',
  enabled: true,
  downloaded: true,
  defaultSystemPrompt: 'Perform the task to the best of your ability.',
  defaultStopStrings: '<|start_header_id|>,<|eot_id|>',
  defaultSystemPromptPrefix: '<|begin_of_text|><|start_header_id|>system<|end_header_id|>\n\n',
  defaultSystemPromptSuffix: '<|eot_id|>',
  defaultUserPromptPrefix: '<|start_header_id|>user<|end_header_id|>\n\n',
  defaultUserPromptSuffix: '<|eot_id|>',
  defaultAssistantPromptPrefix: '<|start_header_id|>assistant<|end_header_id|>\n\n',
  defaultAssistantPromptSuffix: '<|eot_id|>',
  defaultTemperature: 0.8,
  defaultMaxTokens: 4096,
  defaultTopP: 0.95,
  defaultMinP: 0.05,
  defaultTopK: 40,
  defaultRepeatPenalty: 1.1,
  defaultFrequencyPenalty: 0,
  defaultPresencePenalty: 0,
  contextSize: 4096,
  gpuLayers: 32,
  maxGpuLayers: 32,
  promptTimes: 3,
};

const chatPrompt = (id: string, modelId: string) => ({
  id,
  modelId,
  enabled: true,
  title: 'Chat',
  description: '',
  userPrompt: '$chat',
  color: '',
  tabId: 2,
  overridePromptFormat: false,
  overrideSystemPrompt: true,
  systemPrompt: 'Perform the task to the best of your ability.',
  inline: true,
  promptType: 'chat',
  overridePromptTimes: '1',
  hasParameters: false,
  parameters: [],
  settings: {},
});

const commonMeta = { version: '1.0.0', modelType: 'text', metaType: 'model' };

export function ollamaTemplate(urls: LocalServerUrls): ModelPackTemplate {
  return {
    meta: { name: 'Ollama Template', description: 'Templatte Ollama model', ...commonMeta },
    models: [
      {
        id: 'ollama_[model]',
        name: 'Ollama Template',
        description: 'Your local LLM, private & secure',
        modelName: 'llama3',
        type: 'client-ollama',
        args: { url: urls.ollamaUrl, apiCallType: 'chat', inferenceEngine: 'ollama' },
        ...commonModel,
      },
    ],
    prompts: [chatPrompt('ollama_[model]_Chat', 'ollama_[model]')],
  };
}

export function lmStudioTemplate(urls: LocalServerUrls): ModelPackTemplate {
  return {
    meta: { name: 'LM Studio Template', description: 'Templatte Ollama model', ...commonMeta },
    models: [
      {
        id: 'lmstudio_[model]',
        name: 'LM Studio Template',
        description: 'Your local LLM, private & secure',
        modelName: 'llama3',
        type: 'lmstudio',
        args: { url: urls.lmStudioUrl, apiCallType: 'chat', inferenceEngine: 'lmstudio' },
        ...commonModel,
      },
    ],
    prompts: [chatPrompt('lmstudio_[model]_Chat', 'lmstudio_[model]')],
  };
}

export function openRouterTemplate(): ModelPackTemplate {
  return {
    meta: { name: 'OpenRouter Template', description: 'Template OpenRouter model', inferenceEngine: 'openRouter', ...commonMeta },
    models: [
      {
        id: 'openrouter_[model]',
        name: 'OpenRouter Template',
        description: 'OpenRouter AI model',
        modelName: '[modelName]',
        type: 'cloud',
        args: { apiCallType: 'chat', inferenceEngine: 'openRouter' },
        ...commonModel,
      },
    ],
    prompts: [chatPrompt('openrouter_[model]_Chat', 'openrouter_[model]')],
  };
}
