import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { startTestBackend, type TestBackend } from '../../../stand-ins/backend/testBackend.ts';
import type { TestUser } from '../../../stand-ins/lib/identityClient.ts';
import llamaTokenizer from 'llama-tokenizer-js';
import { llamaModel, runOnce, testDeps } from '../../test-support/engineDeps';
import { tokenLength } from '../tokenizer';
import type { EngineModel, LanguageOption } from '../../lib/prompt/records';
import { promptSketch, sketch, type Sketch } from '../../test-support/records';

let t: TestBackend;
let writer: TestUser;
let guest: TestUser;

beforeAll(async () => {
  t = await startTestBackend();
  writer = await t.emailUser();
  guest = await t.guest();
}, 90_000);
afterAll(async () => t?.stop());
beforeEach(async () => {
  await t.api.post('__control/reset', {});
});

const CHAT = 'Prompt/ChatPromptStream';
const RAW = 'Prompt/RawPromptStream';
const script = (path: string, ...answers: unknown[]) => t.api.post('__control/script', { path, answers });
const logged = async (path: string) =>
  (await t.api.get('__control/log', { params: { path } })).data as { headers: Record<string, string>; body: string }[];

const cloudModel = (over: Sketch<EngineModel> = {}) =>
  llamaModel({
    type: 'cloud',
    modelName: 'tolvane-large',
    modelQuants: 'Q8_0',
    gpuLayers: 32,
    args: { apiCallType: 'chat', inferenceEngine: 'openai', url: 'http://model-host/' },
    ...over,
  });

const deps = (over: Parameters<typeof testDeps>[0] = {}, user: TestUser = writer) =>
  testDeps({
    urls: { cloudApiBaseUrl: t.backend.url, openAiBaseUrl: '', groqBaseUrl: '', openRouterBaseUrl: '' },
    getIdToken: async () => user.idToken,
    ...over,
  });

describe('cloud streams', () => {
  it('streams a chat and keeps the stats of the meta text', async () => {
    const d = deps();
    const { result, outputs, error } = await runOnce(cloudModel(), d);
    expect(error).toBeNull();
    expect(result.text).toBe('This is the cloud answer.');
    expect(result.stats).toEqual({ inputTokens: 12, outputTokens: 6 });
    expect(outputs.filter((o) => !o.done).map((o) => o.piece).join('')).toBe('This is the cloud answer.');
    expect(outputs[outputs.length - 1]).toMatchObject({ done: true, failed: false });

    const [req] = await logged(CHAT);
    expect(req.headers.authorization).toBe(writer.idToken);
    expect(req.headers.accept).toBe('text/event-stream');
    const body = JSON.parse(req.body);
    expect(Object.keys(body)).toEqual([
      'callType', 'inferenceEngine', 'apiUrl', 'messages', 'modelName', 'modelQuants', 'contextSize', 'gpuLayers',
      'antiPrompts', 'temperature', 'maxTokens', 'topP', 'minP', 'topK', 'repeatPenalty', 'frequencyPenalty',
      'presencePenalty', 'jsonMode',
    ]);
    expect(body).toMatchObject({
      callType: 'cloud',
      inferenceEngine: 'openai',
      apiUrl: 'http://model-host/',
      messages: [
        { role: 'system', content: 'Be brief.' },
        { role: 'user', content: 'Hello there' },
      ],
      antiPrompts: '<|start_header_id|>,<|eot_id|>',
      temperature: 0.7,
      jsonMode: false,
    });
    expect(d.lastPrompts[0].input).toBe(JSON.stringify(body.messages));
  });

  it.each<[string, string[], string, unknown]>([
    ['a marker split across chunks', ['Word', '[[ME', 'TA]][[STATS]]{"inputTokens":10,', '"outputTokens":5}'], 'Word', { inputTokens: 10, outputTokens: 5 }],
    ['a marker in one character pieces', [...'Hi[[META]][[STATS]]{"inputTokens":1,"outputTokens":2}'], 'Hi', { inputTokens: 1, outputTokens: 2 }],
    ['stop strings left at the end', ['Fine.<|start_header_id|>', '<|eot_id|>\n'], 'Fine.', undefined],
    ['an answer ending in ">"', ['Use <br>'], 'Use <br>', undefined],
  ])('%s', async (_n, chunks, text, stats) => {
    await script(CHAT, { chunks, chunkDelayMs: 5 });
    const { result, error } = await runOnce(cloudModel(), deps());
    expect(error).toBeNull();
    expect(result.text).toBe(text);
    expect(result.originalText).toBe(text);
    expect(result.stats).toEqual(stats);
  });

  it('shows an info meta text as a notification', async () => {
    await script(CHAT, { text: 'ok', meta: '[[INFO]]Almost at your limit' });
    const d = deps();
    const { error } = await runOnce(cloudModel(), d);
    expect(error).toBeNull();
    expect(d.notices).toEqual([{ message: 'Almost at your limit', color: 'primary', position: 'bottom-right', group: false }]);
  });

  it('fails on an error meta text', async () => {
    await script(CHAT, { text: 'partial', meta: '[[ERROR]]Quota exceeded' });
    const d = deps();
    const { error, result, outputs } = await runOnce(cloudModel(), d);
    expect((error as Error).message).toBe('Quota exceeded');
    expect(result.error).toBe('Quota exceeded');
    expect(result.text).toBe('');
    expect(d.notices).toEqual([{ message: 'Quota exceeded', type: 'negative', position: 'bottom-right', group: false }]);
    expect(outputs[outputs.length - 1]).toMatchObject({ done: true, failed: true });
  });

  it.each([500, 401])('fails on status %i and never takes the body as the answer', async (status) => {
    await script(CHAT, { status, body: 'Server exploded' });
    const d = deps();
    const { error, result } = await runOnce(cloudModel(), d);
    expect(error).toBeTruthy();
    expect(result.text).toBe('');
    expect(result.error).toContain(String(status));
    expect(d.lastPrompts[0].error).toContain(String(status));
  });

  it('fails the refusal the backend gives a guest token', async () => {
    const { error, result } = await runOnce(cloudModel(), deps({}, guest));
    expect(error).toBeTruthy();
    expect(result.text).toBe('');
  });

  it('does not call the cloud for a guest and points to the keys', async () => {
    let opened = 0;
    const d = deps({ isGuest: () => true, openApiKeysSettings: () => opened++ });
    const { error, result } = await runOnce(cloudModel(), d);
    expect(error).toBeNull();
    expect(result.error).toBe('Tolvane Cloud AI prompting not available to guests. You can still provide API tokens.');
    expect(d.notices[0]).toMatchObject({
      message: 'Tolvane Cloud AI cannot be executed when signed in as guest. You can still provide API tokens.',
      closeBtn: true,
    });
    d.notices[0].actions![0].handler();
    expect(d.notices[0].actions![0]).toMatchObject({ label: 'API Keys', icon: 'settings' });
    expect(opened).toBe(1);
    expect(await logged(CHAT)).toHaveLength(0);
  });

  it('sends a raw call as one formatted text with the languages', async () => {
    const m = cloudModel({ args: { apiCallType: 'raw', inferenceEngine: 'translation' } });
    const d = deps({ dialogLanguages: () => ({ source: sketch<LanguageOption>({ code: 'en' }), target: sketch<LanguageOption>({ code: 'de' }) }) });
    const { error } = await runOnce(m, d, { prompt: { targetLanguage: { code: 'fr', label: 'French' } } });
    expect(error).toBeNull();
    const body = JSON.parse((await logged(RAW))[0].body);
    expect(body.input).toBe('<s>Be brief.</s><u>Hello there</u><a>');
    expect(body.translationOptions).toEqual({ sourceLanguage: 'en', targetLanguage: 'fr' });
    expect(d.lastPrompts[0].input).toBe(body.input);
  });

  it('refuses a raw input longer than the model takes', async () => {
    const m = cloudModel({ args: { apiCallType: 'raw' }, defaultMaxTokens: 2 });
    const d = deps();
    const { error, result } = await runOnce(m, d, { text: 'far too many words here' });
    expect((error as Error).message).toBe('Input text is too long for the model.');
    expect(result.error).toBe('Input text is too long for the model.');
    expect(d.notices[0]).toMatchObject({ message: 'Input text is too long for the model.', type: 'negative' });
    expect(await logged(RAW)).toHaveLength(0);
  });

  it("checks a raw input against the model's limit with the tokenizer's own count", async () => {
    const run = (maxTokens: number) => runOnce(cloudModel({ args: { apiCallType: 'raw' }, defaultMaxTokens: maxTokens }), deps({ countTokens: tokenLength }), { text: 'the harbour light turned over grey water' });
    expect((await run(10_000)).error).toBeNull();
    const input = JSON.parse((await logged(RAW))[0].body).input as string;
    const tokens = llamaTokenizer.encode(input).length;
    expect((await run(tokens)).error).toBeNull();
    expect(await logged(RAW)).toHaveLength(2);
    const over = await run(tokens - 1);
    expect((over.error as Error).message).toBe('Input text is too long for the model.');
    expect(await logged(RAW)).toHaveLength(2);
  });

  it('stops a cloud stream on abort', async () => {
    await script(CHAT, { chunks: ['one ', 'two ', 'three ', 'four'], chunkDelayMs: 200 });
    const controller = new AbortController();
    const { error, result } = await runOnce(cloudModel(), deps(), {
      controller,
      request: { onOutput: (_t, piece) => piece && controller.abort() },
    });
    expect((error as Error).name).toBe('AbortError');
    expect(result.error).toBeUndefined();
    expect(result.text).toBe('one ');
  });

  it('keeps white space with noTrim', async () => {
    await script(CHAT, { chunks: ['  spaced  '] });
    const { result } = await runOnce(cloudModel(), deps(), { request: { noTrim: true } });
    expect(result.text).toBe('  spaced  ');
  });
});

describe('unstreamed completions at the backend', () => {
  const simple = async (user: TestUser | null, tools?: unknown[]) => {
    const { constructPromptInput } = await import('../../lib/prompt/construct');
    const { plainTextTools } = await import('../../lib/prompt/textTools');
    const { runSimpleCompletion } = await import('./simple');
    const { newResult } = await import('../../test-support/engineDeps');
    const request = {
      prompt: promptSketch({ id: 'p', overrideSystemPrompt: true, systemPrompt: 'Agent.', userPrompt: '$chat' }),
      text: [
        { type: 'user', text: 'Find it' },
        { type: 'assistant', text: '', toolCalls: [{ id: 'c1', type: 'function', function: { name: 'search', arguments: '{}' } }] },
        { type: 'tool', text: 'found', toolCallId: 'c1', name: 'search' },
      ],
      tools,
      abortController: new AbortController(),
    };
    const result = newResult(request);
    const constructed = constructPromptInput(request, {
      model: cloudModel({ modelName: 'gpt-4.1', hasTemperature: false }),
      project: { selectedFile: null, variables: [], contextTypes: [], getFile: () => null, getContextText: () => '', getContextSummary: () => '', fileName: () => '' },
      editor: null,
      tools: plainTextTools,
      result,
    });
    const d = deps({ getIdToken: async () => user?.idToken ?? null });
    let error: unknown = null;
    try {
      await runSimpleCompletion(request, result, constructed, d);
    } catch (e) {
      error = e;
    }
    return { result, error, d };
  };

  it('sends the messages with tool calls and keeps the whole answer', async () => {
    await script('OpenAiPrompt/v1/chat/completions', { toolCalls: [{ id: 'c2', name: 'read_page', arguments: { id: 'x' } }] });
    const tools = [{ type: 'function', function: { name: 'read_page', parameters: { type: 'object', properties: {} } } }];
    const { result, error } = await simple(writer, tools);
    expect(error).toBeNull();
    const answer = result.completionResponse as { choices: { message: { tool_calls: { function: { name: string } }[] } }[] };
    expect(answer.choices[0].message.tool_calls[0].function.name).toBe('read_page');
    expect(result.text).toBe('');
    expect(result.isGenerating).toBe(false);
    const [req] = await logged('OpenAiPrompt/v1/chat/completions');
    expect(req.headers.authorization).toBe(writer.idToken);
    const body = JSON.parse(req.body);
    expect(body).not.toHaveProperty('temperature');
    expect(body.tools).toEqual(tools);
    expect(body.messages).toEqual([
      { role: 'system', content: 'Agent.' },
      { role: 'user', content: 'Find it' },
      { role: 'assistant', content: ' ', tool_calls: [{ id: 'c1', type: 'function', function: { name: 'search', arguments: '{}' } }] },
      { role: 'tool', tool_call_id: 'c1', name: 'search', content: 'found' },
    ]);
  });

  it('fails without a valid token and notes it on the result and the console', async () => {
    const { error, result, d } = await simple(null);
    expect(error).toBeTruthy();
    expect(result.error).toContain('401');
    expect(d.lastPrompts[0].error).toContain('401');
  });
});
