// The backend's AI answers as their clients read them: the cloud text streams through axios, the
// OpenAI-compatible endpoint through the openai client, the agent's events through fetch.
import type { Readable } from 'node:stream';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import OpenAI from 'openai';
import type { TestUser } from '../lib/identityClient.ts';
import { startTestBackend, type TestBackend } from './testBackend.ts';

let t: TestBackend;
let writer: TestUser;
let guest: TestUser;

beforeAll(async () => {
  t = await startTestBackend();
  writer = await t.emailUser();
  guest = await t.guest();
}, 90_000);

afterAll(async () => {
  await t?.stop();
});

beforeEach(async () => {
  await t.api.post('__control/reset', {});
});

const script = (path: string, ...answers: unknown[]) => t.api.post('__control/script', { path, answers });

/** Reads a streamed answer the way the web app does: every piece as it arrives. */
async function readPieces(path: string, user: TestUser, signal?: AbortSignal): Promise<{ status: number; pieces: string[] }> {
  const body = path.endsWith('RawPromptStream') ? { callType: 'cloud', input: 'Hi' } : { callType: 'cloud', messages: [{ role: 'user', content: 'Hi' }] };
  const answer = await t.api.post(path, body, {
    headers: { ...t.headers(user), Accept: 'text/event-stream' },
    responseType: 'stream',
    signal,
  });
  const pieces: string[] = [];
  for await (const chunk of answer.data as Readable) pieces.push(chunk.toString('utf8'));
  return { status: answer.status, pieces };
}

describe('cloud prompt streams', () => {
  it.each(['Prompt/RawPromptStream', 'Prompt/ChatPromptStream'])('%s answers text, then the stats after the marker', async (path) => {
    const { status, pieces } = await readPieces(path, writer);
    expect(status).toBe(200);
    const [text, meta] = pieces.join('').split('[[META]]');
    expect(text).toBe('This is the cloud answer.');
    expect(meta.startsWith('[[STATS]]')).toBe(true);
    expect(JSON.parse(meta.slice('[[STATS]]'.length))).toEqual({ inputTokens: 12, outputTokens: 6 });
  });

  it('sends scripted chunks as they are, a marker split across two of them', async () => {
    await script('Prompt/ChatPromptStream', { chunks: ['Word', '[[ME', 'TA]][[STATS]]{"inputTokens":10,', '"outputTokens":5}'], chunkDelayMs: 40 });
    const { pieces } = await readPieces('Prompt/ChatPromptStream', writer);
    expect(pieces.join('')).toBe('Word[[META]][[STATS]]{"inputTokens":10,"outputTokens":5}');
    expect(pieces.some((p) => p.includes('[[META]]'))).toBe(false);
  });

  it('splits raw bytes anywhere, inside a UTF-8 character too', async () => {
    const bytes = Buffer.from('Grüße[[META]]');
    await script('Prompt/ChatPromptStream', { chunksBase64: [bytes.subarray(0, 3), bytes.subarray(3)].map((b) => b.toString('base64')), chunkDelayMs: 40 });
    const answer = await t.api.post('Prompt/ChatPromptStream', { messages: [] }, { headers: t.headers(writer), responseType: 'stream' });
    const received: Buffer[] = [];
    for await (const chunk of answer.data as Readable) received.push(chunk as Buffer);
    expect(received.map((b) => b.length)).toEqual([3, bytes.length - 3]);
    expect(Buffer.concat(received).equals(bytes)).toBe(true);
  });

  it('refuses a guest with an error after the marker', async () => {
    const { status, pieces } = await readPieces('Prompt/ChatPromptStream', guest);
    expect(status).toBe(403);
    expect(pieces.join('')).toBe('[[META]][[ERROR]]Tolvane Cloud AI prompting not available to guests.');
  });

  it('stops when the client aborts mid-stream and serves the next call', async () => {
    await script('Prompt/ChatPromptStream', { chunks: ['one ', 'two ', 'three ', 'four'], chunkDelayMs: 300 });
    const controller = new AbortController();
    const answer = await t.api.post('Prompt/ChatPromptStream', { messages: [] }, { headers: t.headers(writer), responseType: 'stream', signal: controller.signal });
    const received: string[] = [];
    const read = (async () => {
      for await (const chunk of answer.data as Readable) {
        received.push(chunk.toString());
        controller.abort();
      }
    })();
    await expect(read).rejects.toThrow();
    expect(received).toEqual(['one ']);
    const next = await readPieces('Prompt/ChatPromptStream', writer);
    expect(next.pieces.join('')).toContain('This is the cloud answer.');
  });

  it('breaks a stream when scripted to', async () => {
    await script('Prompt/ChatPromptStream', { chunks: ['partial ', 'never sent'], breakAfterChunks: 1 });
    const received: string[] = [];
    const read = (async () => {
      const answer = await t.api.post('Prompt/ChatPromptStream', { messages: [] }, { headers: t.headers(writer), responseType: 'stream' });
      for await (const chunk of answer.data as Readable) received.push(chunk.toString());
    })();
    await expect(read).rejects.toThrow();
    expect(received.join('')).toBe('partial ');
  });

  it('refuses a call without a token', async () => {
    expect((await t.api.post('Prompt/ChatPromptStream', { messages: [] })).status).toBe(401);
  });

  it.each([
    ['Prompt/RawPromptStream', { messages: [] }, 'input'],
    ['Prompt/ChatPromptStream', { input: 'Hi' }, 'messages'],
  ])('answers %s without its prompt field with an error trailer', async (path, body, field) => {
    const answer = await t.api.post(path, body, { headers: t.headers(writer), responseType: 'text' });
    expect(answer.status).toBe(400);
    expect(answer.data).toBe(`[[META]][[ERROR]]Invalid prompt request: ${field} is missing`);
  });
});

describe('OpenAI-compatible endpoint', () => {
  const client = (token?: string) =>
    new OpenAI({
      baseURL: `${t.backend.url}OpenAiPrompt/v1/`,
      apiKey: 'placeholder',
      defaultHeaders: token ? { Authorization: token } : {},
      maxRetries: 0,
    });

  it('answers a chat completion with text by default', async () => {
    const completion = await client(writer.idToken).chat.completions.create({ model: 'tolvane-writer', messages: [{ role: 'user', content: 'Hi' }] });
    expect(completion.model).toBe('tolvane-writer');
    expect(completion.choices[0].message.content).toBe('This is the cloud answer.');
    expect(completion.choices[0].finish_reason).toBe('stop');
  });

  it('answers scripted tool calls, their arguments as JSON text', async () => {
    await script('OpenAiPrompt/v1/chat/completions', { toolCalls: [{ id: 'call_1', name: 'readPage', arguments: { pageId: 'p1' } }, { name: 'listPages', arguments: '{}' }] });
    const completion = await client(writer.idToken).chat.completions.create({
      model: 'tolvane-writer',
      messages: [{ role: 'user', content: 'Read it' }],
      tools: [{ type: 'function', function: { name: 'readPage', parameters: { type: 'object', properties: {} } } }],
    });
    const message = completion.choices[0].message;
    expect(completion.choices[0].finish_reason).toBe('tool_calls');
    expect(message.content).toBeNull();
    const calls = (message.tool_calls ?? []).map((c) => (c.type === 'function' ? [c.id, c.function.name, JSON.parse(c.function.arguments)] : null));
    expect(calls[0]).toEqual(['call_1', 'readPage', { pageId: 'p1' }]);
    expect(calls[1]?.[1]).toBe('listPages');
    const sent = JSON.parse((await t.api.get('__control/log', { params: { path: 'OpenAiPrompt/v1/chat/completions' } })).data.at(-1).body);
    expect(sent.tools[0].function.name).toBe('readPage');
  });

  it.each([
    ['no token', undefined, OpenAI.AuthenticationError],
    ['a scripted server error', 'script', OpenAI.InternalServerError],
  ])('fails with %s', async (_what, mode, errorType) => {
    if (mode === 'script') await script('OpenAiPrompt/v1/chat/completions', { status: 500, body: { error: { message: 'boom', type: 'server_error' } } });
    const call = client(mode ? writer.idToken : undefined).chat.completions.create({ model: 'm', messages: [{ role: 'user', content: 'x' }] });
    await expect(call).rejects.toBeInstanceOf(errorType);
  });
});

describe('server-side agent stream', () => {
  async function events(user: TestUser | null): Promise<{ status: number; type: string | null; blocks: string[] }> {
    const answer = await fetch(`${t.backend.url}deepagent/tolvane_agent/stream`, {
      method: 'POST',
      headers: { Accept: 'text/event-stream', 'Content-Type': 'application/json', ...(user ? { Authorization: user.idToken } : {}) },
      body: JSON.stringify({ query: 'Hello', project_id: 'p', thread_id: 'thread-1', writing_style: '', context_info: '' }),
    });
    const text = await answer.text();
    return { status: answer.status, type: answer.headers.get('content-type'), blocks: text.split('\n\n').filter(Boolean) };
  }

  it('streams status, message chunks and the finish as JSON events', async () => {
    const { status, type, blocks } = await events(writer);
    expect(status).toBe(200);
    expect(type).toMatch(/^text\/event-stream/);
    const data = blocks.map((b) => JSON.parse(b.replace(/^data: /, '')));
    expect(data[0]).toEqual({ type: 'status', message: expect.any(String) });
    const text = data
      .filter((d) => d.type === 'messages')
      .flatMap((d) => d.token.content)
      .map((part: string | { text: string }) => (typeof part === 'string' ? part : part.text))
      .join('');
    expect(text).toBe("This is the agent's answer.");
    expect(data.at(-1)).toEqual({ tokens: 18, finish_reason: 'stop' });
  });

  it('sends scripted events with names, ids and multi-line data', async () => {
    await script('deepagent/tolvane_agent/stream', { events: [{ event: 'update', id: '7', data: 'line one\nline two' }, { data: { error: 'Tool failed' } }] });
    const { blocks } = await events(writer);
    expect(blocks).toEqual(['event: update\nid: 7\ndata: line one\ndata: line two', 'data: {"error":"Tool failed"}']);
  });

  it('refuses a call without a token', async () => {
    expect((await events(null)).status).toBe(401);
  });
});
