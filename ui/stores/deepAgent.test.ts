// @vitest-environment jsdom
import { describe, expect, it, vi } from 'vitest';
import { reactive } from 'vue';
import { createDeepAgentActions, createDeepAgentState, STREAM_PATH, type DeepAgentPorts } from './deepAgent';
import { createSseParser, streamServerSentEvents, type SseEvent, type SseOptions } from '../services/deepAgentStream';

const encoder = new TextEncoder();

/** A response whose body arrives in the given pieces; `drop` breaks the connection after them. */
function streamed(pieces: string[], drop = false, status = 200): Response {
  if (status !== 200) return new Response(pieces.join(''), { status });
  let i = 0;
  const body = new ReadableStream<Uint8Array>({
    pull(controller) {
      if (i < pieces.length) controller.enqueue(encoder.encode(pieces[i++]));
      else if (drop) controller.error(new TypeError('network error'));
      else controller.close();
    },
  });
  return new Response(body, { status: 200 });
}

const sse = (data: unknown) => `data: ${JSON.stringify(data)}\n\n`;
const chunk = (id: string, content: unknown, extra: Record<string, unknown> = {}) =>
  sse({ type: 'messages', token: { type: 'AIMessageChunk', id, content, tool_call_chunks: [], response_metadata: { model_name: 'm' }, ...extra }, metadata: { langgraph_node: 'model' } });

function setup(respond: (init: RequestInit) => Response | Promise<Response>, token: string | null = 'id-token') {
  const sent: { url: string; init: RequestInit }[] = [];
  const fetchImpl = vi.fn(async (url: string, init: RequestInit) => {
    sent.push({ url, init });
    return respond(init);
  });
  let clock = 1000;
  const ports: DeepAgentPorts = {
    idToken: async () => token,
    stream: (options: SseOptions) => streamServerSentEvents({ ...options, fetchImpl: fetchImpl as never, baseUrl: 'http://backend/' }),
    writingStyle: () => 'Terse',
    contextInfo: () => 'User has currently opened this file: Chapter 1',
    openChatPanel: () => {},
    now: () => ++clock,
  };
  const state = reactive(createDeepAgentState());
  const actions = createDeepAgentActions(state, ports);
  const chat = actions.createDeepAgentChat('thread-1');
  return { state, actions, chat: state.deepAgentChats[0], chatId: chat.id, sent };
}

describe('event-stream parsing', () => {
  it.each([
    ['two data lines are joined before parsing', ['data: {"a":\ndata: 1}\n\n'], [{ event: 'message', data: { a: 1 }, id: null }]],
    ['a text that is no JSON stays text', ['event: note\nid: 4\ndata: plain words\n\n'], [{ event: 'note', data: 'plain words', id: '4' }]],
    ['comments, retry and lines without colon are ignored', [': hi\nretry: 5\nnonsense\ndata: 1\r\n\r\n'], [{ event: 'message', data: 1, id: null }]],
    ['an event split anywhere', ['da', 'ta: {"x"', ':2}\n', '\n'], [{ event: 'message', data: { x: 2 }, id: null }]],
    ['an unclosed last event is still delivered', ['data: 1\n\ndata: 2\n'], [{ event: 'message', data: 1, id: null }, { event: 'message', data: 2, id: null }]],
    ['a last line without line feed is dropped', ['data: 1\n\ndata: 2'], [{ event: 'message', data: 1, id: null }]],
  ])('%s', (_name, pieces, expected) => {
    const events: SseEvent[] = [];
    const parser = createSseParser((e) => events.push(e));
    for (const piece of pieces) parser.push(piece);
    parser.end();
    expect(events).toEqual(expected);
  });
});

describe('event-stream handlers', () => {
  it('an event a handler cannot take is skipped, and the stream goes on to its end', async () => {
    const seen: unknown[] = [];
    const onComplete = vi.fn();
    const onError = vi.fn();
    vi.spyOn(console, 'error').mockImplementation(() => {});
    await streamServerSentEvents({
      method: 'POST',
      path: 'x',
      baseUrl: 'http://backend/',
      fetchImpl: (async () => streamed([sse({ n: 1 }), sse({ n: 2 })])) as never,
      onMessage: (data) => {
        seen.push(data);
        if ((data as { n: number }).n === 1) throw new TypeError('x is not iterable');
      },
      onComplete,
      onError,
    });
    expect(seen).toEqual([{ n: 1 }, { n: 2 }]);
    expect(onComplete).toHaveBeenCalledOnce();
    expect(onError).not.toHaveBeenCalled();
  });
});

describe('a deep agent turn', () => {
  it('sends the message with its thread and builds the reply from the events in order', async () => {
    const run = setup(() =>
      streamed([
        sse({ type: 'status', message: 'Reading the project' }),
        chunk('r1', [{ type: 'text', text: 'Hello ' }, { type: 'thinking', thinking: 'hmm' }]),
        chunk('r1', [], { tool_call_chunks: [{ index: 0, name: 'read_file', id: 't1', args: '{"file_path":' }] }),
        chunk('r1', ['wor'], { tool_call_chunks: [{ index: 0, args: '"C:\\\\notes\\\\plan.md"}' }] }),
        sse({ error: 'Tool failed' }),
        chunk('r1', ['ld.'], { tool_call_chunks: [{ name: 'ls', args: '' }], usage_metadata: { input_tokens: 5, output_tokens: 7 } }),
        sse({ tokens: 30, finish_reason: 'stop' }),
      ]),
    );
    await run.actions.streamDeepAgent(run.chatId, 'Plan chapter two', 'proj-9');
    expect(run.sent[0].url).toBe('http://backend/' + STREAM_PATH);
    expect((run.sent[0].init.headers as Record<string, string>).Authorization).toBe('id-token');
    expect(JSON.parse(String(run.sent[0].init.body))).toEqual({
      query: 'Plan chapter two', project_id: 'proj-9', thread_id: 'thread-1', writing_style: 'Terse', context_info: 'User has currently opened this file: Chapter 1',
    });
    expect(run.chat.messages.map((m) => [m.role, m.content])).toEqual([
      ['user', 'Plan chapter two'],
      ['assistant', 'Hello world.'],
      ['system', 'Error: Tool failed'],
    ]);
    const reply = run.chat.messages[1];
    expect(reply.metadata.thinking).toBe('hmm');
    expect(reply.metadata.tool_calls!.map((c) => [c.name, c.args])).toEqual([
      ['read_file', { file_path: 'C:\\notes\\plan.md' }],
      ['ls', null],
    ]);
    expect(reply.isStreaming).toBe(false);
    expect(run.chat).toMatchObject({ isWorking: false, streamMetadata: { tokens: 30, completionReason: 'stop' } });
    expect(run.state.currentStatusMessage).toBeNull();
    expect(run.state.abortController).toBeNull();
  });

  it.each([
    ['a 500 answer', () => streamed(['boom'], false, 500), 'Connection error: HTTP error in SSE streaming. Status: 500. Details: boom'],
    ['a dropped connection', () => streamed([chunk('r1', ['Half a rep'])], true), 'Connection error: network error'],
  ])('%s ends the turn with the connection error', async (_name, respond, text) => {
    let first = true;
    const run = setup(() => (first ? ((first = false), respond()) : streamed([chunk('r2', ['Again.'])])));
    await run.actions.streamDeepAgent(run.chatId, 'Hi', 'p');
    const last = run.chat.messages.at(-1)!;
    expect([last.role, last.content]).toEqual(['system', text]);
    expect(run.chat.messages.every((m) => !m.isStreaming)).toBe(true);
    expect(run.chat).toMatchObject({ isWorking: false, streamMetadata: { completionReason: 'error' } });
    expect(run.state.currentStatusMessage).toBe('Connection error');
    // the conversation goes on with the same thread
    await run.actions.streamDeepAgent(run.chatId, 'Once more', 'p');
    expect(run.chat.messages.at(-1)!.content).toBe('Again.');
    expect(JSON.parse(String(run.sent[1].init.body)).thread_id).toBe('thread-1');
  });

  it.each([
    ['tool-call chunks that are an object', { tool_call_chunks: { index: 0, name: 'ls' } }],
    ['tool-call chunks holding null', { tool_call_chunks: [null, { index: 0, name: 'ls', args: '' }] }],
  ])('a malformed chunk (%s) is taken as far as it goes and the turn ends normally', async (_name, extra) => {
    const run = setup(() => streamed([chunk('r1', ['Start. ']), chunk('r1', [], extra), chunk('r1', ['End.']), sse({ finish_reason: 'stop' })]));
    await run.actions.streamDeepAgent(run.chatId, 'Hi', 'p');
    expect(run.chat.messages.map((m) => m.role)).toEqual(['user', 'assistant']);
    expect(run.chat.messages[1].content).toBe('Start. End.');
    expect(run.chat).toMatchObject({ isWorking: false, streamMetadata: { completionReason: 'stop' } });
    expect(run.state.abortController).toBeNull();
  });

  it('builds each turn\'s reply on its own when the server reuses a message id', async () => {
    const run = setup(() => streamed([chunk('run-1', ['Reply.'])]));
    await run.actions.streamDeepAgent(run.chatId, 'One', 'p');
    await run.actions.streamDeepAgent(run.chatId, 'Two', 'p');
    expect(run.chat.messages.map((m) => [m.role, m.content])).toEqual([
      ['user', 'One'],
      ['assistant', 'Reply.'],
      ['user', 'Two'],
      ['assistant', 'Reply.'],
    ]);
  });

  it('refuses a second send while one streams, and a send without a signed-in user', async () => {
    let release: () => void = () => {};
    const run = setup(() => new Promise<Response>((resolve) => (release = () => resolve(streamed([chunk('r1', ['ok'])])))));
    const first = run.actions.streamDeepAgent(run.chatId, 'One', 'p');
    await expect(run.actions.streamDeepAgent(run.chatId, 'Two', 'p')).rejects.toThrow('Stream already in progress for this chat');
    await vi.waitFor(() => expect(run.sent).toHaveLength(1));
    release();
    await first;
    expect(run.chat.messages.map((m) => m.content)).toEqual(['One', 'ok']);

    const guest = setup(() => streamed([]), null);
    await expect(guest.actions.streamDeepAgent(guest.chatId, 'Hi', 'p')).rejects.toThrow('User not authenticated. Please log in.');
    expect(guest.sent).toHaveLength(0);
    expect(guest.chat).toMatchObject({ isWorking: false, messages: [] });
    await expect(guest.actions.streamDeepAgent('nope', 'Hi', 'p')).rejects.toThrow('Chat with ID nope not found');
  });

  it('cancelling keeps the text received and adds no message', async () => {
    const run = setup((init) => {
      const body = new ReadableStream<Uint8Array>({
        start(controller) {
          controller.enqueue(encoder.encode(chunk('r1', ['Partial'])));
          init.signal?.addEventListener('abort', () => controller.error(new DOMException('aborted', 'AbortError')));
        },
      });
      return new Response(body);
    });
    const turn = run.actions.streamDeepAgent(run.chatId, 'Go', 'p');
    await vi.waitFor(() => expect(run.chat.messages.at(-1)?.content).toBe('Partial'));
    run.actions.cancelStream();
    await turn;
    expect(run.chat.messages.map((m) => m.role)).toEqual(['user', 'assistant']);
    expect(run.chat).toMatchObject({ isWorking: false, streamMetadata: { completionReason: 'cancelled' } });
    expect(run.state.abortController).toBeNull();
  });
});
