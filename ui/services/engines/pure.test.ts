import { describe, expect, it } from 'vitest';
import { chooseEngine, type KeyLookup } from './choice';
import { pushLastPrompt, type LastPromptEntry } from './requestConsole';
import { errorText, isAbortError } from './clientOptions';
import type { EngineModel } from '../../lib/prompt/records';
import { modelSketch, type Sketch } from '../../test-support/records';

const urls = { openAiBaseUrl: 'O/', groqBaseUrl: 'G/', openRouterBaseUrl: 'R/', anthropicBaseUrl: 'A/' };

function keys(provider: Record<string, string>, own: Record<string, string> = {}): KeyLookup {
  return {
    keyForEngine: async (_id, engine) => provider[engine] ?? null,
    modelKey: async (id) => own[id] ?? null,
  };
}

const model = (over: Sketch<EngineModel>): EngineModel =>
  modelSketch({
  id: 'm1',
  modelName: 'x',
  enabled: true,
  downloaded: true,
  ...over,
});

describe('engine choice', () => {
  it.each<[string, Sketch<EngineModel>, Record<string, string>, unknown]>([
    ['openRouter with key', { type: 'cloud', args: { inferenceEngine: 'openRouter' } }, { openRouter: 'k' }, { engine: 'client-openai', apiKey: 'k', baseURL: 'R/' }],
    ['openRouter with empty key', { type: 'cloud', args: { inferenceEngine: 'openRouter' } }, { openRouter: '' }, { engine: 'cloud' }],
    ['openai key', { type: 'cloud', args: { inferenceEngine: 'openai' } }, { openai: 'k' }, { engine: 'client-openai', apiKey: 'k', baseURL: 'O/' }],
    ['groq key', { type: 'cloud', args: { inferenceEngine: 'groq' } }, { groq: 'k' }, { engine: 'client-openai', apiKey: 'k', baseURL: 'G/' }],
    ['anthropic key', { type: 'cloud', args: { inferenceEngine: 'anthropic' } }, { anthropic: 'k' }, { engine: 'client-anthropic', apiKey: 'k', baseURL: 'A/' }],
    ['key of another engine', { type: 'cloud', args: { inferenceEngine: 'openai' } }, { anthropic: 'k' }, { engine: 'cloud' }],
    ['translation engine', { type: 'cloud', args: { inferenceEngine: 'translation' } }, { openai: 'k' }, { engine: 'cloud' }],
    ['disabled cloud model', { type: 'cloud', enabled: false, args: { inferenceEngine: 'openai' } }, { openai: 'k' }, null],
    ['lmstudio ignores flags', { type: 'lmstudio', enabled: false, downloaded: false }, {}, { engine: 'lmstudio' }],
    ['ollama', { type: 'client-ollama' }, {}, { engine: 'client-ollama' }],
    ['ollama not downloaded', { type: 'client-ollama', downloaded: false }, {}, null],
    ['dall-e', { type: 'client-dall-e' }, {}, { engine: 'client-dall-e' }],
    ['sd', { type: 'automatic1111-sd' }, {}, { engine: 'automatic1111-sd' }],
    ['unknown type', { type: 'local' }, {}, null],
  ])('%s', async (_name, over, provider, expected) => {
    expect(await chooseEngine(model(over), keys(provider), urls)).toEqual(expected);
  });

  it('gives a client-openai model its own key and server', async () => {
    const m = model({ type: 'client-openai', args: { url: 'http://own/v1' } });
    expect(await chooseEngine(m, keys({ openai: 'user' }, { m1: 'own-key' }), urls)).toEqual({
      engine: 'client-openai',
      apiKey: 'own-key',
      baseURL: 'http://own/v1',
    });
  });
});

describe('request console', () => {
  it('keeps the 11 newest entries', () => {
    const list: LastPromptEntry[] = [];
    for (let i = 0; i < 15; i++) pushLastPrompt(list, { model: `m${i}`, input: '', timeStamp: '', pr: null });
    expect(list.map((e) => e.model)).toEqual(Array.from({ length: 11 }, (_, i) => `m${i + 4}`));
  });
});

describe('errors', () => {
  it('blanks secrets out of error texts', () => {
    expect(errorText(new Error('401 bad key sk-secret-123'), ['sk-secret-123'])).toBe('401 bad key ***');
  });
  it('recognises a stop by the signal whatever was thrown', () => {
    const c = new AbortController();
    c.abort();
    expect(isAbortError(new TypeError('network'), c.signal)).toBe(true);
    expect(isAbortError(new TypeError('network'), new AbortController().signal)).toBe(false);
  });
});
