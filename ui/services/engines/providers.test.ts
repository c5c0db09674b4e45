import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { startProviders, type Providers } from '../../../stand-ins/providers/index.ts';
import { llamaModel, runOnce, testDeps } from '../../test-support/engineDeps';
import type { EngineModel } from '../../lib/prompt/records';
import { type Sketch } from '../../test-support/records';

let p: Providers;
beforeAll(async () => {
  p = await startProviders({ port: 0, ollamaPort: 0, lmStudioPort: 0 });
});
afterAll(async () => p.close());
beforeEach(() => p.reset());

const deps = (over: Parameters<typeof testDeps>[0] = {}) =>
  testDeps({
    urls: {
      cloudApiBaseUrl: 'http://127.0.0.1:9/',
      openAiBaseUrl: p.openAiBaseUrl,
      groqBaseUrl: p.groqBaseUrl,
      openRouterBaseUrl: p.openRouterBaseUrl,
      anthropicBaseUrl: p.anthropicBaseUrl,
    },
    ...over,
  });

const bodyOf = (target: Parameters<Providers['requests']>[0]) => {
  const reqs = p.requests(target);
  return reqs[reqs.length - 1]?.body as Record<string, unknown>;
};

describe('routing by key and model type', () => {
  it.each<[string, Sketch<EngineModel>, Record<string, string>, Parameters<Providers['requests']>[0], string]>([
    ['OpenAI with the writer key', { type: 'cloud', args: { inferenceEngine: 'openai' } }, { openai: 'sk-user-abcdefghijklmnop1' }, 'openai', 'Bearer sk-user-abcdefghijklmnop1'],
    ['Groq with the writer key', { type: 'cloud', args: { inferenceEngine: 'groq' } }, { groq: 'gsk_userabcdefghijklmnop2' }, 'groq', 'Bearer gsk_userabcdefghijklmnop2'],
    ['OpenRouter with the writer key', { type: 'cloud', args: { inferenceEngine: 'openRouter' } }, { openRouter: 'sk-or-v1-abcdefghijklmnop3' }, 'openrouter', 'Bearer sk-or-v1-abcdefghijklmnop3'],
  ])('%s', async (_n, over, keys, target, auth) => {
    p.script(target!, { text: ['Hi', ' there', '!'] });
    const d = deps({ providerKeys: keys });
    const { result, outputs, error } = await runOnce(llamaModel({ ...over, modelName: 'gpt-4o' }), d);
    expect(error).toBeNull();
    expect(result.text).toBe('Hi there!');
    expect(result.originalText).toBe('Hi there!');
    expect(result.waitingForResponse).toBe(false);
    expect(result.isGenerating).toBe(false);
    const req = p.requests(target)[0];
    expect(req.headers.authorization).toBe(auth);
    expect(req.body).toMatchObject({
      model: 'gpt-4o',
      stream: true,
      messages: [
        { role: 'system', content: 'Be brief.' },
        { role: 'user', content: 'Hello there' },
      ],
      temperature: 0.7,
      top_p: 0.9,
      max_completion_tokens: 256,
      frequency_penalty: 0.1,
      presence_penalty: 0.2,
    });
    expect(outputs.filter((o) => !o.done).map((o) => o.piece).join('')).toBe('Hi there!');
    expect(outputs[outputs.length - 1]).toEqual({ text: 'Hi there!', piece: null, done: true, failed: false });
    // the console keeps the model name and the messages, never the key
    expect(d.lastPrompts).toHaveLength(1);
    expect(d.lastPrompts[0].model).toBe('gpt-4o');
    expect(JSON.parse(d.lastPrompts[0].input)).toHaveLength(2);
    expect(JSON.stringify({ ...d.lastPrompts[0], pr: null })).not.toContain(Object.values(keys)[0]);
  });

  it('sends a client-openai model to its own server with its own key', async () => {
    p.script('openai', { text: 'own' });
    const m = llamaModel({ type: 'client-openai', args: { url: p.openAiBaseUrl }, hasTemperature: false });
    const { result, error } = await runOnce(m, deps({ modelKeys: { m1: 'sk-model-abcdefghijklmnopown' } }));
    expect(error).toBeNull();
    expect(result.text).toBe('own');
    expect(p.requests('openai')[0].headers.authorization).toBe('Bearer sk-model-abcdefghijklmnopown');
    expect(bodyOf('openai')).not.toHaveProperty('temperature');
  });

  it('sends reasoning effort and no temperature to a reasoning model', async () => {
    p.script('openai', { text: 'r' });
    const m = llamaModel({ type: 'cloud', modelName: 'o3-mini', defaultReasoningEffort: 'low', args: { inferenceEngine: 'openai' } });
    await runOnce(m, deps({ providerKeys: { openai: 'sk-test-abcdefghijklmnop12' } }), { request: { forceTemperature: 0.2 } });
    const body = bodyOf('openai');
    expect(body.reasoning_effort).toBe('low');
    expect(body).not.toHaveProperty('temperature');
    expect(body).not.toHaveProperty('top_p');
  });

  it('passes a forced temperature of 0 through', async () => {
    p.script('openai', { text: 'z' });
    const m = llamaModel({ type: 'cloud', modelName: 'gpt-4o', args: { inferenceEngine: 'openai' } });
    await runOnce(m, deps({ providerKeys: { openai: 'sk-test-abcdefghijklmnop12' } }), { request: { forceTemperature: 0 } });
    expect(bodyOf('openai').temperature).toBe(0);
  });
});

describe('LM Studio', () => {
  const lm = (over: Sketch<EngineModel> = {}) => llamaModel({ type: 'lmstudio', args: { url: p.lmStudioUrl + '/' }, ...over });

  it('streams a chat with stop strings, joining characters split across chunks', async () => {
    const text = 'Grüße ✓ aus 東京';
    p.script('lmstudio', { text: [text], splitBytes: 1, pieceDelayMs: 0 });
    const { result, error } = await runOnce(lm({ enabled: false, downloaded: false }), deps());
    expect(error).toBeNull();
    expect(result.text).toBe(text);
    const body = bodyOf('lmstudio');
    expect(p.requests('lmstudio')[0].path).toBe('/v1/chat/completions');
    expect(body).toMatchObject({ model: 'llama3', stream: true, max_tokens: 256, stop: ['<|start_header_id|>', '<|eot_id|>'], temperature: 0.7 });
  });

  it('sends no stop without stop strings and no temperature when the model has none', async () => {
    p.script('lmstudio', { text: 'ok' });
    await runOnce(lm({ defaultStopStrings: '', hasTemperature: false }), deps());
    const body = bodyOf('lmstudio');
    expect(body).not.toHaveProperty('stop');
    expect(body).not.toHaveProperty('temperature');
  });
});

describe('Anthropic', () => {
  it('sends the last system message as system text and streams the text events', async () => {
    p.script('anthropic', { text: ['Bon', 'jour'] });
    const m = llamaModel({ type: 'cloud', modelName: 'claude-x', args: { inferenceEngine: 'anthropic' } });
    const d = deps({ providerKeys: { anthropic: 'sk-ant-abcdefghijklmnop9' } });
    const { result, outputs, error } = await runOnce(m, d);
    expect(error).toBeNull();
    expect(result.text).toBe('Bonjour');
    const req = p.requests('anthropic')[0];
    expect(req.headers.authorization).toBe('Bearer sk-ant-abcdefghijklmnop9');
    expect(req.body).toMatchObject({
      model: 'claude-x',
      system: 'Be brief.\n',
      max_tokens: 256,
      temperature: 0.7,
      top_p: 0.9,
      stream: true,
      messages: [{ role: 'user', content: 'Hello there' }],
    });
    expect(outputs.map((o) => o.done)).toEqual([false, false, true]);
  });
});

describe('Ollama', () => {
  const ol = (over: Sketch<EngineModel> = {}) => llamaModel({ type: 'client-ollama', args: { url: p.ollamaUrl, apiCallType: 'chat' }, ...over });

  it('streams a chat with its options', async () => {
    p.script('ollama', { text: ['a', 'b', 'c'] });
    const { result, error } = await runOnce(ol(), deps());
    expect(error).toBeNull();
    expect(result.text).toBe('abc');
    expect(p.requests('ollama')[0].path).toBe('/api/chat');
    expect(bodyOf('ollama')).toMatchObject({
      model: 'llama3',
      stream: true,
      messages: [
        { role: 'system', content: 'Be brief.' },
        { role: 'user', content: 'Hello there' },
      ],
      options: { top_k: 40, top_p: 0.9, temperature: 0.7, num_ctx: 4096, repeat_penalty: 1.1, num_predict: 256 },
    });
    expect((bodyOf('ollama').options as object)).not.toHaveProperty('stop');
  });

  it.each([
    ['with stop strings', '<|eot_id|>', { stop: ['<|eot_id|>'] }],
    ['without stop strings', '', {}],
  ])('sends a raw prompt %s', async (_n, stops, extra) => {
    p.script('ollama', { text: 'r' });
    await runOnce(ol({ args: { url: p.ollamaUrl, apiCallType: 'raw' }, defaultStopStrings: stops }), deps());
    const body = bodyOf('ollama');
    expect(p.requests('ollama')[0].path).toBe('/api/generate');
    expect(body).toMatchObject({ model: 'llama3', raw: true, stream: true, prompt: '<s>Be brief.</s><u>Hello there</u><a>' });
    const options = body.options as Record<string, unknown>;
    if (stops) expect(options).toMatchObject(extra);
    else expect(options).not.toHaveProperty('stop');
  });
});

describe('failures', () => {
  const engines: [string, () => EngineModel, Parameters<Providers['requests']>[0], Record<string, string>][] = [
    ['openai', () => llamaModel({ type: 'cloud', args: { inferenceEngine: 'openai' } }), 'openai', { openai: 'sk-failabcdefghijklmnopq' }],
    ['anthropic', () => llamaModel({ type: 'cloud', args: { inferenceEngine: 'anthropic' } }), 'anthropic', { anthropic: 'sk-ant-failabcdefghijklmnop' }],
    ['lmstudio', () => llamaModel({ type: 'lmstudio', args: { url: p.lmStudioUrl } }), 'lmstudio', {}],
    ['ollama', () => llamaModel({ type: 'client-ollama', args: { url: p.ollamaUrl, apiCallType: 'chat' } }), 'ollama', {}],
  ];

  it.each(engines)('%s: an error status fails the run after one retry at most', async (_n, model, target, keys) => {
    p.script(target!, { status: 500, errorMessage: 'boom' }, { status: 500, errorMessage: 'boom' }, { status: 500, errorMessage: 'boom' });
    const d = deps({ providerKeys: keys });
    const { result, outputs, error } = await runOnce(model(), d);
    expect(error).toBeTruthy();
    expect((error as Error).name).not.toBe('AbortError');
    expect(p.requests(target).length).toBeLessThanOrEqual(2);
    expect(result.error).toBeTruthy();
    expect(result.waitingForResponse).toBe(false);
    expect(result.isGenerating).toBe(false);
    expect(outputs[outputs.length - 1]).toMatchObject({ done: true, failed: true });
    expect(d.lastPrompts[0].error).toBeTruthy();
    expect(d.lastPrompts[0].error).not.toContain('sk-ant-failabcdefghijklmnop');
  });

  it.each(engines)('%s: a stop during the stream is an abort with no error of the library', async (_n, model, target, keys) => {
    p.script(target!, { text: ['one ', 'two ', 'three ', 'four'], pieceDelayMs: 150 });
    const controller = new AbortController();
    const running = runOnce(model(), deps({ providerKeys: keys }), {
      controller,
      request: {
        onOutput: (_t, piece) => {
          if (piece) controller.abort();
        },
      },
    });
    const { error, result } = await running;
    expect((error as Error).name).toBe('AbortError');
    expect(result.error).toBeUndefined();
    expect(result.text.length).toBeLessThan('one two three four'.length);
    expect(result.isGenerating).toBe(false);
  });

  it('rejects a request that was stopped before it started, sending nothing', async () => {
    const controller = new AbortController();
    controller.abort();
    const { error } = await runOnce(llamaModel({ type: 'lmstudio', args: { url: p.lmStudioUrl } }), deps(), { controller });
    expect((error as Error).message).toBe('Prompt was aborted.');
    expect(p.requests('lmstudio')).toHaveLength(0);
  });

  it('fails without an engine with its notice', async () => {
    const d = deps();
    const { error, result } = await runOnce(llamaModel({ type: 'local' }), d);
    expect((error as Error).message).toBe('Model is not downloaded or enabled.');
    expect(result.error).toBe('Model is not downloaded or enabled.');
    expect(d.notices).toEqual([
      { message: 'Prompt cannot be executed, no execution engine found.', type: 'negative', position: 'bottom-right', closeBtn: true },
    ]);
  });
});
