import { describe, expect, it, vi } from 'vitest';
import { reactive } from 'vue';
import type { EnginePrompt, PromptRequest, PromptResultRecord } from '../../lib/prompt/records';
import { replaceOnce } from '../../lib/agent/editText';
import { CHANGED_SINCE } from '../../lib/agent/changes';
import { createDefaultToolApprovalSettings } from '../../lib/settings/userSettings';
import { createAgentChatActions, createAgentChatState, REJECTED, STOPPED_CALL, STOPPED_MESSAGE, type ChatPorts } from './chat';
import type { ToolInvocation, ToolOutcome } from './tools';

type Call = { id?: string; name: string; arguments: string };
type Reply = { content?: string | null; calls?: Call[] } | 'fail' | 'empty';

const prompt = { id: 'chat', title: 'Chat', modelId: 'm', systemPrompt: 'Be kind', userPrompt: 'Task: $chat' } as unknown as EnginePrompt;

/** A chat whose model answers with the scripted replies, one per turn. */
function world(replies: Reply[], opts: { settings?: Record<string, boolean>; tool?: (inv: ToolInvocation) => Promise<ToolOutcome> } = {}) {
  const state = reactive(createAgentChatState());
  const sent: PromptRequest[] = [];
  const ran: ToolInvocation[] = [];
  // the project: page id to content; editDocument replaces a passage as the real tool does
  const pages = new Map<string, string>();
  const dirty: string[] = [];
  const editTool = async (inv: ToolInvocation): Promise<ToolOutcome> => {
    const { fileId, old_string, new_string } = inv.arguments as Record<string, string>;
    const before = pages.get(fileId);
    if (before === undefined || !before.includes(old_string)) return { error: 'no match' };
    const after = replaceOnce(before, old_string, new_string);
    pages.set(fileId, after);
    return { success: true, content: 'edited', change: { pageId: fileId, title: 'Page ' + fileId, field: 'content', before, after, passage: { before: old_string, after: new_string } } };
  };
  let clock = 1000;
  const ports: ChatPorts = {
    promptInternalSimple: async (request) => {
      sent.push({ ...request, agentMessages: request.agentMessages!.map((m) => ({ ...m })) });
      const reply = replies.shift();
      if (reply === 'fail' || reply === undefined) throw new Error('model down');
      if (reply === 'empty') return { completionResponse: undefined } as unknown as PromptResultRecord;
      const tool_calls = reply.calls?.map((c) => ({ id: c.id as string, type: 'function' as const, function: { name: c.name, arguments: c.arguments } }));
      return { completionResponse: { choices: [{ message: { content: reply.content ?? null, tool_calls } }] } } as unknown as PromptResultRecord;
    },
    fillTemplates: (_p, typed) => ({ system: 'Be kind', user: 'Task: ' + typed }),
    toolApprovalSettings: () => opts.settings ?? createDefaultToolApprovalSettings(),
    tools: () => [{ type: 'function' }],
    executeChatAgentTool: async (inv) => {
      ran.push(inv);
      if (opts.tool) return opts.tool(inv);
      if (inv.toolName === 'editDocument' && pages.size) return editTool(inv);
      return { success: true, content: 'done ' + inv.toolName };
    },
    pageField: (id) => pages.get(id) ?? null,
    setPageField: (id, _field, value) => {
      pages.set(id, value);
      dirty.push(id);
    },
    removePage: (id) => pages.delete(id),
    now: () => clock++,
  };
  const chat = createAgentChatActions(state, ports);
  chat.createAgentChat();
  const messages = () => chat.getActiveAgentChat()!.messages;
  const shown = () => messages().map((m) => [m.role, m.content]);
  const waitForBatch = () => vi.waitFor(() => expect(state.pendingToolBatch).not.toBeNull());
  const assistantReplies = () => messages().filter((m) => m.role === 'assistant');
  return { state, chat, sent, ran, pages, dirty, messages, shown, waitForBatch, replies: assistantReplies };
}

const call = (name: string, args: object | string = {}, id?: string): Call => ({
  id: id ?? 'c-' + name,
  name,
  arguments: typeof args === 'string' ? args : JSON.stringify(args),
});

describe('a run of the agent chat', () => {
  it('opens a conversation with a hidden system message and the filled user template, later messages go as typed', async () => {
    const w = world([{ content: 'Hi' }, { content: 'Again' }]);
    await w.chat.executeAgentPrompt('write $5 and $text', prompt);
    await w.chat.executeAgentPrompt('more $text', prompt);
    expect(w.messages().map((m) => [m.role, m.content, m.hidden ?? false])).toEqual([
      ['system', 'Be kind', true],
      ['user', 'Task: write $5 and $text', false],
      ['assistant', 'Hi', false],
      ['user', 'more $text', false],
      ['assistant', 'Again', false],
    ]);
    const second = w.sent[1];
    expect(second.agentMessagesOnly).toBe(true);
    expect(second.agentMessages!.map((m) => m.type)).toEqual(['system', 'user', 'assistant', 'user']);
    expect(second.tools).toHaveLength(1);
    expect(w.state.agentChats.isAgentRunning).toBe(false);
    expect(w.state.agentChatCurrentRequest).toBeNull();
  });

  it('runs free calls at once, then asks for the rest as one batch and answers in that order', async () => {
    const w = world([{ calls: [call('editDocument', { fileId: 'a' }), call('createFile', { title: 'B' }), call('readFile', { fileId: 'a' })] }, { content: 'ok' }]);
    const run = w.chat.executeAgentPrompt('go', prompt);
    await w.waitForBatch();
    // the free call already ran; both others wait, ticked
    expect(w.ran.map((r) => r.toolName)).toEqual(['readFile']);
    expect(w.state.pendingToolBatch!.map((c) => c.function.name)).toEqual(['editDocument', 'createFile']);
    expect(w.state.selectedTools).toEqual(['c-editDocument', 'c-createFile']);
    w.chat.toggleTool('c-createFile');
    w.chat.executeBatch();
    await run;
    expect(w.ran.map((r) => r.toolName)).toEqual(['readFile', 'editDocument']);
    const tools = w.messages().filter((m) => m.role === 'tool');
    expect(tools.map((m) => [m.toolCallId, m.content])).toEqual([
      ['c-readFile', 'done readFile'],
      ['c-editDocument', 'done editDocument'],
      ['c-createFile', REJECTED],
    ]);
    // the model is told what happened to each call
    expect(w.sent[1].agentMessages!.filter((m) => m.type === 'tool').map((m) => m.text)).toEqual(['done readFile', 'done editDocument', REJECTED]);
    expect(w.shown().at(-1)).toEqual(['assistant', 'ok']);
  });

  it('refusing the batch runs nothing and tells the model', async () => {
    const w = world([{ calls: [call('setFileSummary', { fileId: 'a', summary: 's' })] }, { content: 'understood' }]);
    const run = w.chat.executeAgentPrompt('go', prompt);
    await w.waitForBatch();
    w.chat.cancelBatch();
    await run;
    expect(w.ran).toEqual([]);
    expect(w.sent).toHaveLength(2);
    expect(w.shown().slice(-2)).toEqual([['tool', REJECTED], ['assistant', 'understood']]);
  });

  it.each([
    ['a read-only tool the settings lack runs at once', {}, 'readFile', false],
    ['a changing tool the settings lack asks first', {}, 'editDocument', true],
    ['a tool nobody knows asks first', {}, 'deleteEverything', true],
    ['a writer who turned approval off is not asked', { editDocument: false }, 'editDocument', false],
    ['a writer who wants reads approved is asked', { readFile: true }, 'readFile', true],
  ])('%s', async (_name, settings, tool, asks) => {
    const w = world([{ calls: [call(tool)] }, { content: 'end' }], { settings });
    const run = w.chat.executeAgentPrompt('go', prompt);
    if (asks) {
      await w.waitForBatch();
      expect(w.ran).toEqual([]);
      w.chat.executeBatch();
    }
    await run;
    expect(w.ran.map((r) => r.toolName)).toEqual([tool]);
  });

  it('gives a call without an id a made-up one, in the reply and in its answer', async () => {
    const w = world([{ calls: [{ name: 'readFile', arguments: '{}' }] }, { content: 'end' }]);
    await w.chat.executeAgentPrompt('go', prompt);
    const reply = w.messages().find((m) => m.role === 'assistant')!;
    const id = reply.toolCalls![0].id;
    expect(id).toMatch(/^tool-\d+-0$/);
    expect(w.messages().find((m) => m.role === 'tool')!.toolCallId).toBe(id);
  });

  it('answers arguments that are not JSON with an error and goes on', async () => {
    const w = world([{ calls: [call('readFile', '{"fileId": "a"'), call('search', '[1]')] }, { content: 'sorry' }]);
    await w.chat.executeAgentPrompt('go', prompt);
    expect(w.ran).toEqual([]);
    const answers = w.messages().filter((m) => m.role === 'tool').map((m) => m.content);
    expect(answers[0]).toMatch(/^Error: The tool arguments are not valid JSON/);
    expect(answers[1]).toBe('Error: The tool arguments must be a JSON object');
    expect(w.shown().at(-1)).toEqual(['assistant', 'sorry']);
  });

  it('passes tool errors and results to the model unchanged, placeholders included', async () => {
    const w = world([{ calls: [call('readFile'), call('search')] }, { content: 'end' }], {
      tool: async (inv) => (inv.toolName === 'readFile' ? { success: true, content: '<p>$text costs $5</p>' } : { error: 'nothing found' }),
    });
    await w.chat.executeAgentPrompt('go', prompt);
    expect(w.sent[1].agentMessages!.filter((m) => m.type === 'tool').map((m) => m.text)).toEqual(['<p>$text costs $5</p>', 'Error: nothing found']);
  });

  it('ignores a second message while a run goes on', async () => {
    const w = world([{ calls: [call('editDocument')] }, { content: 'end' }]);
    const run = w.chat.executeAgentPrompt('first', prompt);
    await w.waitForBatch();
    await w.chat.executeAgentPrompt('second', prompt);
    expect(w.shown().filter(([role]) => role === 'user')).toEqual([['user', 'Task: first']]);
    w.chat.executeBatch();
    await run;
  });

  it.each([
    ['a failing first turn shows the failure', ['fail'] as Reply[], [['system', 'Error: model down']]],
    ['a first turn without an answer says so', ['empty'] as Reply[], [['system', 'Error: No response from AI']]],
    ['a failing later turn ends quietly', [{ calls: [call('readFile')] }, 'fail'] as Reply[], [['tool', 'done readFile']]],
  ])('%s', async (_name, replies, tail) => {
    const w = world(replies);
    vi.spyOn(console, 'error').mockImplementation(() => {});
    await w.chat.executeAgentPrompt('go', prompt);
    expect(w.shown().slice(-tail.length)).toEqual(tail);
    expect(w.state.agentChats.isAgentRunning).toBe(false);
  });

  it('fails without a prompt', async () => {
    const w = world([]);
    vi.spyOn(console, 'error').mockImplementation(() => {});
    await w.chat.executeAgentPrompt('go', null);
    expect(w.shown()).toEqual([['system', 'Error: No suitable prompt found for agent']]);
  });
});

describe('stopping the chat', () => {
  it('during an approval refuses the batch, answers every call once and asks the model nothing more', async () => {
    const w = world([{ calls: [call('readFile'), call('editDocument'), call('createFile')] }, { content: 'never' }]);
    const run = w.chat.executeAgentPrompt('go', prompt);
    await w.waitForBatch();
    w.chat.stopAgentChatExecution();
    await run;
    expect(w.sent).toHaveLength(1);
    expect(w.ran.map((r) => r.toolName)).toEqual(['readFile']);
    expect(w.state.pendingToolBatch).toBeNull();
    const roles = w.shown();
    // the answers follow their reply; the stop notice comes after them
    expect(roles.slice(2)).toEqual([
      ['assistant', ''],
      ['tool', 'done readFile'],
      ['tool', REJECTED],
      ['tool', REJECTED],
      ['system', STOPPED_MESSAGE],
    ]);
    const answered = w.messages().filter((m) => m.role === 'tool').map((m) => m.toolCallId);
    expect(answered.sort()).toEqual(['c-createFile', 'c-editDocument', 'c-readFile']);
  });

  it('between calls leaves the calls not run answered as stopped', async () => {
    const stop = { now: () => {} };
    const tool = async (inv: ToolInvocation): Promise<ToolOutcome> => {
      if (inv.toolName === 'readFile') stop.now();
      return { success: true, content: 'read' };
    };
    const w = world([{ calls: [call('readFile'), call('search')] }, { content: 'never' }], { tool });
    stop.now = () => w.chat.stopAgentChatExecution();
    await w.chat.executeAgentPrompt('go', prompt);
    expect(w.shown().slice(3)).toEqual([['tool', 'read'], ['tool', STOPPED_CALL], ['system', STOPPED_MESSAGE]]);
  });

  it('aborts the turn in flight', async () => {
    const w = world([]);
    let signal: AbortSignal | undefined;
    const state = w.state;
    const chat = createAgentChatActions(state, {
      ...({} as ChatPorts),
      promptInternalSimple: (request) =>
        new Promise((_resolve, reject) => {
          signal = request.abortController!.signal;
          signal.addEventListener('abort', () => reject(new Error('Request was aborted.')));
        }),
      fillTemplates: (_p, t) => ({ system: null, user: t }),
      tools: () => [],
      now: () => 5,
    } as ChatPorts);
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const run = chat.executeAgentPrompt('go', prompt);
    await vi.waitFor(() => expect(signal).toBeDefined());
    chat.stopAgentChatExecution();
    await run;
    expect(signal!.aborted).toBe(true);
    expect(w.shown().slice(-2)).toEqual([['system', STOPPED_MESSAGE], ['system', 'Error: Request was aborted.']]);
  });
});

describe('conversations and undo', () => {
  it('a run stays in its conversation when the writer opens another meanwhile', async () => {
    const w = world([{ calls: [call('editDocument')] }, { content: 'end' }]);
    const first = w.state.agentChats.activeChat!;
    const run = w.chat.executeAgentPrompt('go', prompt);
    await w.waitForBatch();
    const second = w.chat.createAgentChat();
    w.chat.executeBatch();
    await run;
    const byId = (id: string) => w.state.agentChats.chats.find((c) => c.id === id)!.messages.map((m) => m.role);
    expect(byId(first)).toEqual(['system', 'user', 'assistant', 'tool', 'assistant']);
    expect(byId(second)).toEqual([]);
  });

  it('deleting the active conversation activates the first remaining one, or none', () => {
    const w = world([]);
    const first = w.state.agentChats.activeChat!;
    const second = w.chat.createAgentChat();
    expect(second).not.toBe(first);
    w.chat.deleteAgentChat(second);
    expect(w.state.agentChats.activeChat).toBe(first);
    w.chat.deleteAgentChat(first);
    expect(w.state.agentChats.activeChat).toBeNull();
    w.chat.setActiveAgentChat('missing');
    expect(w.state.agentChats.activeChat).toBeNull();
  });

});

const edit = (id: string, old_string: string, new_string: string, page = 'p') => call('editDocument', { fileId: page, old_string, new_string }, id);

describe('undoing what a reply changed', () => {
  it('takes back only the agent\'s edit when the writer typed in the page during the approval wait, and only once', async () => {
    const w = world([{ calls: [edit('e1', '<p>old</p>', '<p>new</p>')] }, { content: 'end' }]);
    w.pages.set('p', '<p>Intro</p><p>old</p>');
    w.pages.set('q', '<p>Other</p>');
    const run = w.chat.executeAgentPrompt('go', prompt);
    await w.waitForBatch();
    // the writer types meanwhile, in the page the agent edits and in another one
    w.pages.set('p', '<p>Intro typed</p><p>old</p>');
    w.pages.set('q', '<p>Other typed</p>');
    w.chat.executeBatch();
    await run;
    expect(w.pages.get('p')).toBe('<p>Intro typed</p><p>new</p>');
    const reply = w.replies()[0];
    expect(w.chat.undoAgentChanges(reply.id)).toBe(true);
    expect(w.pages.get('p')).toBe('<p>Intro typed</p><p>old</p>');
    expect(w.pages.get('q')).toBe('<p>Other typed</p>');
    expect(w.state.agentChanges[reply.id].undone).toEqual({ notUndone: [] });
    expect(w.chat.undoAgentChanges(reply.id)).toBe(false);
    expect(w.dirty).toEqual(['p']);
  });

  it('keeps a newer reply\'s edit of the same page when the older reply is undone', async () => {
    const w = world([{ calls: [edit('e1', 'one', 'ONE')] }, { content: 'a' }, { calls: [edit('e1', 'two', 'TWO')] }, { content: 'b' }], { settings: { editDocument: false } });
    w.pages.set('p', '<p>one</p><p>two</p>');
    await w.chat.executeAgentPrompt('first', prompt);
    await w.chat.executeAgentPrompt('second', prompt);
    expect(w.pages.get('p')).toBe('<p>ONE</p><p>TWO</p>');
    const [older] = w.replies();
    w.chat.undoAgentChanges(older.id);
    expect(w.pages.get('p')).toBe('<p>one</p><p>TWO</p>');
  });

  it('says which page could not be undone when the agent\'s passage was changed since', async () => {
    const w = world([{ calls: [edit('e1', '<p>old</p>', '<p>new</p>')] }, { content: 'end' }], { settings: { editDocument: false } });
    w.pages.set('p', '<p>old</p>');
    await w.chat.executeAgentPrompt('go', prompt);
    w.pages.set('p', '<p>new, then the writer\'s words</p>');
    const reply = w.replies()[0];
    w.chat.undoAgentChanges(reply.id);
    expect(w.pages.get('p')).toBe("<p>new, then the writer's words</p>");
    expect(w.state.agentChanges[reply.id].undone!.notUndone).toEqual([{ title: 'Page p', reason: CHANGED_SINCE }]);
  });

  it('offers nothing to undo for a reply whose calls were all refused or failed', async () => {
    const w = world([{ calls: [edit('e1', 'old', 'new'), edit('e2', 'absent', 'x')] }, { content: 'end' }]);
    w.pages.set('p', '<p>old</p>');
    const run = w.chat.executeAgentPrompt('go', prompt);
    await w.waitForBatch();
    w.chat.toggleTool('e1');
    w.chat.executeBatch();
    await run;
    expect(w.state.agentChanges).toEqual({});
    expect(w.chat.undoAgentChanges(w.replies()[0].id)).toBe(false);
  });

  it('tells apart two calls of one reply that share an id', async () => {
    const w = world([{ calls: [edit('same', 'a', 'A'), edit('same', 'b', 'B')] }, { content: 'end' }]);
    w.pages.set('p', '<p>a b</p>');
    const run = w.chat.executeAgentPrompt('go', prompt);
    await w.waitForBatch();
    const ids = w.state.pendingToolBatch!.map((c) => c.id);
    expect(new Set(ids).size).toBe(2);
    expect(w.state.selectedTools).toEqual(ids);
    w.chat.toggleTool(ids[1]);
    w.chat.executeBatch();
    await run;
    expect(w.pages.get('p')).toBe('<p>A b</p>');
    expect(w.replies()[0].toolCalls!.map((c) => c.id)).toEqual(ids);
    const answers = w.messages().filter((m) => m.role === 'tool').map((m) => [m.toolCallId, m.content]);
    expect(answers).toEqual([[ids[0], 'edited'], [ids[1], REJECTED]]);
  });
});

describe('a run after a stop', () => {
  it('is not disturbed by the old run ending late: the old run changes nothing', async () => {
    const w = world([]);
    let answerOld: (r: PromptResultRecord) => void = () => {};
    const replyWith = (calls: Call[]) =>
      ({ completionResponse: { choices: [{ message: { content: null, tool_calls: calls.map((c) => ({ id: c.id, type: 'function', function: { name: c.name, arguments: c.arguments } })) } }] } }) as unknown as PromptResultRecord;
    const models = [
      () => new Promise<PromptResultRecord>((resolve) => (answerOld = resolve)),
      async () => replyWith([call('editDocument', {}, 'new-call')]),
      async () => ({ completionResponse: { choices: [{ message: { content: 'second done' } }] } }) as unknown as PromptResultRecord,
    ];
    const chat = createAgentChatActions(w.state, {
      ...({} as ChatPorts),
      promptInternalSimple: () => models.shift()!(),
      fillTemplates: (_p, t) => ({ system: null, user: t }),
      toolApprovalSettings: () => createDefaultToolApprovalSettings(),
      tools: () => [],
      executeChatAgentTool: async () => ({ success: true, content: 'ok' }),
      now: () => 7,
    } as ChatPorts);
    chat.createAgentChat();
    const first = chat.executeAgentPrompt('first', prompt);
    await vi.waitFor(() => expect(w.state.agentChatCurrentRequest).not.toBeNull());
    chat.stopAgentChatExecution();
    const second = chat.executeAgentPrompt('second', prompt);
    await vi.waitFor(() => expect(w.state.pendingToolBatch).not.toBeNull());
    // the old turn answers only now, with a call of its own
    answerOld(replyWith([call('createFile', {}, 'old-call')]));
    await first;
    expect(w.state.agentChats.isAgentRunning).toBe(true);
    expect(w.state.pendingToolBatch!.map((c) => c.id)).toEqual(['new-call']);
    expect(w.state.agentChatCurrentRequest).not.toBeNull();
    chat.executeBatch();
    await second;
    const shown = chat.getActiveAgentChat()!.messages.map((m) => [m.role, m.content]);
    expect(shown).toEqual([
      ['user', 'first'],
      ['system', STOPPED_MESSAGE],
      ['user', 'second'],
      ['assistant', ''],
      ['tool', 'ok'],
      ['assistant', 'second done'],
    ]);
    expect(w.state.agentChats.isAgentRunning).toBe(false);
  });
});
