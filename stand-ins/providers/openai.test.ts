import OpenAI from 'openai';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { pngSize } from '../content/png.ts';
import { startProviders, type Providers } from './index.ts';
import { defaultText } from './script.ts';

let providers: Providers;

beforeAll(async () => {
  providers = await startProviders({ port: 0, ollamaPort: 0, lmStudioPort: 0 });
});
afterAll(async () => {
  await providers?.close();
});
beforeEach(() => providers.reset());

const keys = {
  openai: 'sk-proj-abcdefghijklmnopqrstuvwx',
  groq: 'gsk_abcdefghijklmnopqrstuvwx',
  openrouter: 'sk-or-v1-abcdefghijklmnopqrstuvwx',
  lmstudio: 'lm-studio',
};

function mounts() {
  return [
    { target: 'openai' as const, baseURL: providers.openAiBaseUrl, apiKey: keys.openai },
    { target: 'groq' as const, baseURL: providers.groqBaseUrl, apiKey: keys.groq },
    { target: 'openrouter' as const, baseURL: providers.openRouterBaseUrl, apiKey: keys.openrouter },
    { target: 'lmstudio' as const, baseURL: `${providers.lmStudioUrl}/v1`, apiKey: keys.lmstudio },
  ];
}

function client(target: keyof typeof keys = 'openai', apiKey = keys[target]) {
  const mount = mounts().find((m) => m.target === target)!;
  return new OpenAI({ baseURL: mount.baseURL, apiKey, maxRetries: 0 });
}

const hello = [{ role: 'user' as const, content: 'Say hello' }];

async function collect(stream: AsyncIterable<OpenAI.Chat.Completions.ChatCompletionChunk>): Promise<string> {
  let text = '';
  for await (const chunk of stream) text += chunk.choices[0]?.delta?.content ?? '';
  return text;
}

describe('OpenAI-compatible chat completions', () => {
  it.each(['openai', 'groq', 'openrouter', 'lmstudio'] as const)('streams scripted pieces on the %s mount', async (target) => {
    providers.script(target, { text: ['Once', ' upon', ' a time'] });
    const stream = await client(target).chat.completions.create({ model: 'some-model', messages: hello, stream: true, temperature: 0.5 });
    expect(await collect(stream)).toBe('Once upon a time');
    const [logged] = providers.requests(target);
    expect(logged.headers.authorization).toBe(`Bearer ${keys[target]}`);
    expect(logged.body).toMatchObject({ model: 'some-model', stream: true, temperature: 0.5, messages: hello });
  });

  it('answers a short default text when nothing is scripted', async () => {
    const stream = await client().chat.completions.create({ model: 'gpt-4o-mini', messages: hello, stream: true });
    expect(await collect(stream)).toBe(defaultText.join(''));
  });

  it('keeps UTF-8 characters whole when wire chunks cut through them', async () => {
    const text = 'Grüße aus Köln 🌍 — ça va';
    providers.script('openai', { text: [text.slice(0, 9), text.slice(9)], splitBytes: 7 }, { text: [text], splitBytes: 7 });
    const stream = await client().chat.completions.create({ model: 'gpt-4o-mini', messages: hello, stream: true });
    expect(await collect(stream)).toBe(text);

    // The second answer is read raw: some wire chunk must end inside a multi-byte character.
    const response = await fetch(`${providers.openAiBaseUrl}/chat/completions`, {
      method: 'POST',
      headers: { Authorization: `Bearer ${keys.openai}`, 'Content-Type': 'application/json' },
      body: JSON.stringify({ model: 'gpt-4o-mini', messages: hello, stream: true }),
    });
    const reader = response.body!.getReader();
    let cutInside = false;
    for (let read = await reader.read(); !read.done; read = await reader.read()) {
      try {
        new TextDecoder('utf-8', { fatal: true }).decode(read.value);
      } catch {
        cutInside = true;
      }
    }
    expect(cutInside).toBe(true);
  });

  it('streams tool calls that the client assembles', async () => {
    providers.script('openai', {
      toolCalls: [
        { id: 'call_1', name: 'readFile', arguments: '{"fileId":"abc"}', argumentPieces: ['{"file', 'Id":"a', 'bc"}'] },
        { id: 'call_2', name: 'search', arguments: { query: 'dragon' } },
      ],
    });
    const runner = client().chat.completions.stream({
      model: 'gpt-4o-mini',
      messages: hello,
      tools: [{ type: 'function', function: { name: 'readFile', parameters: { type: 'object', properties: {} } } }],
    });
    const final = await runner.finalChatCompletion();
    expect(final.choices[0].finish_reason).toBe('tool_calls');
    expect(final.choices[0].message.tool_calls?.map((call) => call.type === 'function' && [call.id, call.function.name, call.function.arguments])).toEqual([
      ['call_1', 'readFile', '{"fileId":"abc"}'],
      ['call_2', 'search', '{"query":"dragon"}'],
    ]);
    expect(providers.requests('openai')[0].body).toMatchObject({ tools: [{ function: { name: 'readFile' } }] });
  });

  it('answers unstreamed requests with text or tool calls', async () => {
    providers.script('lmstudio', { text: 'Plain answer', usage: { input: 3, output: 2 } }, { toolCalls: [{ name: 'createFile', arguments: { title: 'Chapter 2' } }] });
    const plain = await client('lmstudio').chat.completions.create({ model: 'local', messages: hello });
    expect(plain.choices[0].message.content).toBe('Plain answer');
    expect(plain.usage).toMatchObject({ prompt_tokens: 3, completion_tokens: 2, total_tokens: 5 });
    const tools = await client('lmstudio').chat.completions.create({ model: 'local', messages: hello });
    const call = tools.choices[0].message.tool_calls?.[0];
    expect(tools.choices[0].finish_reason).toBe('tool_calls');
    expect(call?.type === 'function' && JSON.parse(call.function.arguments)).toEqual({ title: 'Chapter 2' });
    expect(call?.id).toMatch(/^call_/);
  });

  it.each([
    { target: 'openai' as const, status: 429, errorClass: OpenAI.RateLimitError, type: 'insufficient_quota' },
    { target: 'groq' as const, status: 500, errorClass: OpenAI.InternalServerError, type: 'server_error' },
    { target: 'openai' as const, status: 404, errorClass: OpenAI.NotFoundError, type: 'invalid_request_error' },
  ])('turns a scripted $status into the client error of that status', async ({ target, status, errorClass, type }) => {
    providers.script(target, { status, errorMessage: 'scripted failure', errorType: type === 'server_error' || type === 'invalid_request_error' ? undefined : type });
    const call = client(target).chat.completions.create({ model: 'm', messages: hello, stream: true });
    const error = await call.catch((e: unknown) => e);
    expect(error).toBeInstanceOf(errorClass);
    expect(error).toMatchObject({ status, message: `${status} scripted failure`, type });
  });

  it('answers OpenRouter errors in its own shape', async () => {
    providers.script('openrouter', { status: 402, errorMessage: 'Insufficient credits' });
    const error = await client('openrouter')
      .chat.completions.create({ model: 'meta-llama/llama-3-8b', messages: hello })
      .catch((e: unknown) => e);
    expect(error).toMatchObject({ status: 402, error: { code: 402, message: 'Insufficient credits' } });
  });

  it.each([
    { target: 'openai' as const, key: 'sk-ant-api03-abcdefghijklmnopqrstuv', message: /Incorrect API key/ },
    { target: 'openai' as const, key: 'not a key', message: /Incorrect API key/ },
    { target: 'groq' as const, key: keys.openai, message: /Invalid API Key/ },
    { target: 'openrouter' as const, key: 'sk-or-short', message: /User not found/ },
  ])('refuses the $target key "$key" with a 401', async ({ target, key, message }) => {
    const error = await client(target, key)
      .chat.completions.create({ model: 'm', messages: hello })
      .catch((e: unknown) => e);
    expect(error).toBeInstanceOf(OpenAI.AuthenticationError);
    expect((error as Error).message).toMatch(message);
  });

  it.each([
    { path: '/openai/v1/chat/completions', body: { model: 'm', messages: hello }, status: 401, message: /didn't provide an API key/ },
    { path: '/openrouter/api/v1/chat/completions', body: { model: 'm', messages: hello }, status: 401, message: /No auth credentials/ },
  ])('refuses a request without a key on $path', async ({ path, body, status, message }) => {
    const response = await fetch(`${providers.baseUrl}${path}`, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) });
    expect(response.status).toBe(status);
    expect(((await response.json()) as { error: { message: string } }).error.message).toMatch(message);
  });

  it.each([
    { body: { messages: hello }, message: /model parameter/ },
    { body: { model: 'm' }, message: /'messages'/ },
  ])('refuses a malformed request: $message', async ({ body, message }) => {
    const error = await client()
      .chat.completions.create(body as never)
      .catch((e: unknown) => e);
    expect(error).toBeInstanceOf(OpenAI.BadRequestError);
    expect((error as Error).message).toMatch(message);
  });

  it('raises an error sent inside the stream after the first pieces', async () => {
    providers.script('openai', { text: ['Partial'], streamError: { message: 'The server had an error' } });
    const stream = await client().chat.completions.create({ model: 'm', messages: hello, stream: true });
    let text = '';
    const error = await (async () => {
      for await (const chunk of stream) text += chunk.choices[0]?.delta?.content ?? '';
    })().catch((e: unknown) => e);
    expect(text).toBe('Partial');
    expect(error).toBeInstanceOf(OpenAI.APIError);
    expect((error as Error).message).toMatch(/The server had an error/);
  });

  it('drops the connection mid-stream when asked to', async () => {
    providers.script('groq', { text: ['one', ' two', ' three', ' four'], breakAfter: 3 });
    const stream = await client('groq').chat.completions.create({ model: 'm', messages: hello, stream: true });
    let text = '';
    const error = await (async () => {
      for await (const chunk of stream) text += chunk.choices[0]?.delta?.content ?? '';
    })().catch((e: unknown) => e);
    expect(error).toBeInstanceOf(Error);
    expect(text).toBe('one two');
  });

  it('stops streaming when the client aborts mid-stream', async () => {
    providers.script('openai', { text: ['first', ' second', ' third', ' fourth'], pieceDelayMs: 400 });
    const controller = new AbortController();
    const stream = await client().chat.completions.create({ model: 'm', messages: hello, stream: true }, { signal: controller.signal });
    const seen: string[] = [];
    const error = await (async () => {
      for await (const chunk of stream) {
        const piece = chunk.choices[0]?.delta?.content;
        if (piece) {
          seen.push(piece);
          controller.abort();
        }
      }
    })().catch((e: unknown) => e);
    expect(seen).toEqual(['first']);
    // Iteration ends on abort either quietly or with the client's abort error.
    if (error) expect(error).toBeInstanceOf(OpenAI.APIUserAbortError);
  });

  it('waits the scripted delay and can be aborted while waiting', async () => {
    providers.script('openai', { delayMs: 2000 });
    const controller = new AbortController();
    setTimeout(() => controller.abort(), 100);
    const started = Date.now();
    const error = await client()
      .chat.completions.create({ model: 'm', messages: hello }, { signal: controller.signal })
      .catch((e: unknown) => e);
    expect(error).toBeInstanceOf(OpenAI.APIUserAbortError);
    expect(Date.now() - started).toBeLessThan(1500);
  });

  it('reports usage at the end of a stream when asked', async () => {
    providers.script('openai', { text: ['ab'], usage: { input: 7, output: 1 } });
    const stream = await client().chat.completions.create({ model: 'm', messages: hello, stream: true, stream_options: { include_usage: true } });
    let last: OpenAI.Chat.Completions.ChatCompletionChunk | undefined;
    for await (const chunk of stream) last = chunk;
    expect(last?.usage).toMatchObject({ prompt_tokens: 7, completion_tokens: 1 });
  });
});

describe('LM Studio model list and CORS', () => {
  it('lists the models as the marketplace reads them, with CORS for the page', async () => {
    const origin = 'http://127.0.0.1:9999';
    const preflight = await fetch(`${providers.lmStudioUrl}/v1/models`, {
      method: 'OPTIONS',
      headers: { Origin: origin, 'Access-Control-Request-Method': 'GET', 'Access-Control-Request-Headers': 'content-type' },
    });
    expect(preflight.status).toBe(204);
    expect(preflight.headers.get('access-control-allow-origin')).toBe(origin);
    expect(preflight.headers.get('access-control-allow-headers')).toBe('content-type');

    providers.setLmStudioModels(['bartowski/Phi-3.5-mini-instruct-GGUF']);
    const response = await fetch(`${providers.lmStudioUrl}/v1/models`, { headers: { Origin: origin, 'Content-Type': 'application/json' } });
    expect(response.headers.get('access-control-allow-origin')).toBe(origin);
    expect(await response.json()).toEqual({ object: 'list', data: [{ id: 'bartowski/Phi-3.5-mini-instruct-GGUF', object: 'model', owned_by: 'organization_owner' }] });
  });
});

describe('control interface over HTTP', () => {
  it('scripts answers, reads the request log and resets', async () => {
    const scripted = await fetch(`${providers.baseUrl}/__control/script`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ target: 'openrouter', answers: [{ text: ['via', ' control'] }] }),
    });
    expect(scripted.status).toBe(204);
    const stream = await client('openrouter').chat.completions.create({ model: 'x/y', messages: hello, stream: true });
    expect(await collect(stream)).toBe('via control');

    const log = (await (await fetch(`${providers.baseUrl}/__control/requests?target=openrouter`)).json()) as { requests: { path: string; body: unknown }[] };
    expect(log.requests.map((entry) => entry.path)).toEqual(['/openrouter/api/v1/chat/completions']);

    await fetch(`${providers.ollamaUrl}/__control/reset`, { method: 'POST' });
    expect(providers.requests()).toEqual([]);
  });

  it('takes a route path in place of a target', async () => {
    await fetch(`${providers.lmStudioUrl}/__control/script`, { method: 'POST', body: JSON.stringify({ path: 'v1/chat/completions', answer: { status: 503 } }) });
    await expect(client('lmstudio').chat.completions.create({ model: 'm', messages: hello })).rejects.toMatchObject({ status: 503 });
  });

  it('refuses an unknown target', async () => {
    const response = await fetch(`${providers.baseUrl}/__control/script`, { method: 'POST', body: JSON.stringify({ target: 'nope', answers: [] }) });
    expect(response.status).toBe(400);
  });
});

describe('image generator', () => {
  it('answers txt2img with Base64 pictures of the asked size', async () => {
    const response = await fetch(`${providers.sdUrl}/sdapi/v1/txt2img`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ prompt: 'a castle', width: 64, height: 32, batch_size: 2 }),
    });
    const answer = (await response.json()) as { images: string[]; info: string };
    expect(answer.images).toHaveLength(2);
    expect(pngSize(Buffer.from(answer.images[0], 'base64'))).toEqual({ width: 64, height: 32 });
    expect(JSON.parse(answer.info)).toMatchObject({ prompt: 'a castle' });
  });

  it('answers a scripted txt2img failure with an error status', async () => {
    providers.script('sd', { status: 500, errorMessage: 'CUDA out of memory' });
    const response = await fetch(`${providers.sdUrl}/sdapi/v1/txt2img`, { method: 'POST', body: JSON.stringify({ prompt: 'x' }) });
    expect(response.status).toBe(500);
    expect(await response.json()).toMatchObject({ errors: 'CUDA out of memory' });
  });
});
