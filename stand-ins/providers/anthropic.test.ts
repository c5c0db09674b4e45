import Anthropic from '@anthropic-ai/sdk';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { startProviders, type Providers } from './index.ts';

let providers: Providers;
const key = 'sk-ant-api03-abcdefghijklmnopqrstuvwx';

beforeAll(async () => {
  providers = await startProviders({});
});
afterAll(async () => {
  await providers?.close();
});
beforeEach(() => providers.reset());

function client(apiKey = key) {
  return new Anthropic({ baseURL: providers.anthropicBaseUrl, apiKey, maxRetries: 0, dangerouslyAllowBrowser: true });
}

const request = {
  model: 'claude-sonnet-4-5',
  max_tokens: 1024,
  system: 'Be brief.\n',
  temperature: 0.7,
  messages: [{ role: 'user' as const, content: 'Write a line' }],
};

describe('Anthropic messages', () => {
  it('streams text events that the client joins, with the headers the service checks', async () => {
    providers.script('anthropic', { text: ['The sea', ' was calm', ' – für immer 🌊'], splitBytes: 5 });
    const pieces: string[] = [];
    const stream = client().messages.stream(request);
    stream.on('text', (text) => pieces.push(text));
    const final = await stream.finalMessage();
    expect(pieces).toEqual(['The sea', ' was calm', ' – für immer 🌊']);
    expect(final.content).toEqual([{ type: 'text', text: 'The sea was calm – für immer 🌊' }]);
    expect(final.stop_reason).toBe('end_turn');
    const [logged] = providers.requests('anthropic');
    expect(logged.headers.authorization).toBe(`Bearer ${key}`);
    expect(logged.headers['anthropic-version']).toBeTruthy();
    expect(logged.body).toMatchObject({ ...request, stream: true });
  });

  it('sends the named events in the order of the service', async () => {
    providers.script('anthropic', { text: ['a', 'b'] });
    const stream = await client().messages.create({ ...request, stream: true });
    const types: string[] = [];
    for await (const event of stream) types.push(event.type);
    expect(types).toEqual(['message_start', 'content_block_start', 'content_block_delta', 'content_block_delta', 'content_block_stop', 'message_delta', 'message_stop']);
  });

  it('streams tool use blocks whose input the client parses', async () => {
    providers.script('anthropic', { text: ['Looking.'], toolCalls: [{ id: 'toolu_1', name: 'search', arguments: '{"query":"inn"}', argumentPieces: ['{"que', 'ry":"inn"}'] }] });
    const final = await client().messages.stream(request).finalMessage();
    expect(final.stop_reason).toBe('tool_use');
    expect(final.content[1]).toEqual({ type: 'tool_use', id: 'toolu_1', name: 'search', input: { query: 'inn' } });
  });

  it('answers an unstreamed request with one message', async () => {
    providers.script('anthropic', { text: 'Whole answer', usage: { input: 5, output: 3 } });
    const message = await client().messages.create(request);
    expect(message.content).toEqual([{ type: 'text', text: 'Whole answer' }]);
    expect(message.usage).toMatchObject({ input_tokens: 5, output_tokens: 3 });
  });

  it.each([
    { status: 529, type: 'overloaded_error' },
    { status: 429, type: 'rate_limit_error' },
    { status: 400, type: 'invalid_request_error' },
  ])('turns a scripted $status into an error of type $type', async ({ status, type }) => {
    providers.script('anthropic', { status, errorMessage: 'scripted' });
    const error = await client()
      .messages.create({ ...request, stream: true })
      .catch((e: unknown) => e);
    expect(error).toBeInstanceOf(Anthropic.APIError);
    expect(error).toMatchObject({ status, error: { type: 'error', error: { type, message: 'scripted' } } });
  });

  it('raises the error event sent mid-stream', async () => {
    providers.script('anthropic', { text: ['Half'], streamError: { message: 'Overloaded', type: 'overloaded_error' } });
    const pieces: string[] = [];
    const stream = client().messages.stream(request);
    stream.on('text', (text) => pieces.push(text));
    const error = await stream.finalMessage().catch((e: unknown) => e);
    expect(pieces).toEqual(['Half']);
    expect(error).toBeInstanceOf(Anthropic.APIError);
    expect((error as Error).message).toMatch(/Overloaded/);
  });

  it('stops when the client aborts mid-stream', async () => {
    providers.script('anthropic', { text: ['one', 'two', 'three'], pieceDelayMs: 400 });
    const stream = client().messages.stream(request);
    const pieces: string[] = [];
    stream.on('text', (text) => {
      pieces.push(text);
      stream.abort();
    });
    const error = await stream.finalMessage().catch((e: unknown) => e);
    expect(error).toBeInstanceOf(Anthropic.APIUserAbortError);
    expect(pieces).toEqual(['one']);
  });

  it('refuses a malformed key with the authentication error', async () => {
    const error = await client('sk-proj-abcdefghijklmnopqrstuv')
      .messages.create(request)
      .catch((e: unknown) => e);
    expect(error).toBeInstanceOf(Anthropic.AuthenticationError);
    expect(error).toMatchObject({ status: 401, error: { error: { type: 'authentication_error', message: 'invalid x-api-key' } } });
  });

  it.each([
    { name: 'no key', headers: { 'anthropic-version': '2023-06-01' }, status: 401, message: 'x-api-key header is required' },
    { name: 'no version', headers: { 'x-api-key': key }, status: 400, message: 'anthropic-version: header is required' },
    { name: 'a malformed key in x-api-key', headers: { 'x-api-key': 'sk-abc', 'anthropic-version': '2023-06-01' }, status: 401, message: 'invalid x-api-key' },
    {
      name: 'a web page without the browser flag',
      headers: { 'x-api-key': key, 'anthropic-version': '2023-06-01', Origin: 'http://127.0.0.1:4000' },
      status: 401,
      message: "CORS requests must set 'anthropic-dangerous-direct-browser-access' header",
    },
  ])('refuses a request with $name', async ({ headers, status, message }) => {
    const response = await fetch(`${providers.anthropicBaseUrl}/v1/messages`, {
      method: 'POST',
      headers: { 'content-type': 'application/json', ...(headers as Record<string, string>) },
      body: JSON.stringify(request),
    });
    expect(response.status).toBe(status);
    expect(((await response.json()) as { error: { message: string } }).error.message).toBe(message);
  });
});
