import { describe, expect, it } from 'vitest';
import { buildLmStudioModelPack, buildOllamaModelPack, buildOpenRouterModelPack, lmStudioPackId } from './builders';
import { localServerUrls, ollamaTemplate } from './templates';

const urls = localServerUrls('http://127.0.0.1:11434', 1234);

describe('model pack builders', () => {
  it('stores the local servers with a trailing slash', () => {
    expect(urls).toEqual({ ollamaUrl: 'http://127.0.0.1:11434/', lmStudioUrl: 'http://127.0.0.1:1234/' });
    expect(localServerUrls('http://h:1/', 5).ollamaUrl).toBe('http://h:1/');
  });

  it('builds an Ollama pack for one model name', () => {
    const pack = buildOllamaModelPack('mistral:7b', 'mistral:7b', urls);
    const [model] = pack.models;
    expect(model).toMatchObject({
      id: 'ollama_mistral:7b',
      name: 'mistral:7b',
      modelName: 'mistral:7b',
      type: 'client-ollama',
      args: { url: 'http://127.0.0.1:11434/', apiCallType: 'chat', inferenceEngine: 'ollama' },
      defaultSystemPromptPrefix: '<|begin_of_text|><|start_header_id|>system<|end_header_id|>\n\n',
      defaultStopStrings: '<|start_header_id|>,<|eot_id|>',
    });
    expect(pack.prompts[0]).toMatchObject({ id: 'ollama_mistral:7b_Chat', modelId: 'ollama_mistral:7b', userPrompt: '$chat', tabId: 2, promptType: 'chat' });
    expect(pack.meta).toEqual({ name: 'Ollama Template', description: 'Templatte Ollama model', version: '1.0.0', modelType: 'text', metaType: 'model' });
  });

  it('builds an LM Studio pack from the first two parts of the id', () => {
    const full = 'lmstudio-community/Meta-Llama-3.1-8B-Instruct-GGUF/model.gguf';
    expect(lmStudioPackId(full)).toBe('lmstudio-community/Meta-Llama-3.1-8B-Instruct-GGUF');
    expect(lmStudioPackId('single')).toBe('single');
    const pack = buildLmStudioModelPack(lmStudioPackId(full), full, urls);
    expect(pack.models[0]).toMatchObject({
      id: 'lmstudio_lmstudio-community/Meta-Llama-3.1-8B-Instruct-GGUF',
      modelName: full,
      type: 'lmstudio',
      args: { url: 'http://127.0.0.1:1234/', inferenceEngine: 'lmstudio' },
    });
  });

  it('keeps the "/" of an OpenRouter id and takes the search details', () => {
    const pack = buildOpenRouterModelPack({ id: 'anthropic/claude-3.5', name: 'Claude', description: 'Good "model"', context_length: 200000 });
    expect(pack.models[0]).toMatchObject({
      id: 'openrouter_anthropic/claude-3.5',
      modelName: 'anthropic/claude-3.5',
      name: 'Claude',
      description: 'Good "model"',
      contextSize: 200000,
      type: 'cloud',
      args: { apiCallType: 'chat', inferenceEngine: 'openRouter' },
    });
    expect(pack.models[0]).not.toHaveProperty('args.url');
    expect(pack.prompts[0].id).toBe('openrouter_anthropic/claude-3.5_Chat');
    expect(pack.meta.inferenceEngine).toBe('openRouter');
  });

  it('keeps an id with quotes intact and leaves the template unchanged', () => {
    const pack = buildOllamaModelPack('we"ird', 'we"ird', urls);
    expect(pack.models[0].id).toBe('ollama_we"ird');
    expect(ollamaTemplate(urls).models[0].id).toBe('ollama_[model]');
  });
});
