import { afterEach, describe, expect, it, vi } from 'vitest';
import type { EnginePrompt, PromptRequest, PromptResultRecord } from '../../lib/prompt/records';
import {
  NO_RESPONSE,
  newChatAiSession,
  proposalPieces,
  sendChatAiRequest,
  takeProposal,
  type ChatAiPorts,
  type ChatAiSession,
} from './chatAiRequest';
import { promptSketch } from '../../test-support/records';

const prompt: EnginePrompt = promptSketch({ id: 'helper', modelId: 'cloud_gpt-4.1', systemPrompt: 'You refine styles.', userPrompt: '$input' });

const answer = (content: string | null): PromptResultRecord =>
  ({ completionResponse: { choices: [{ message: { role: 'assistant', content } }] } }) as unknown as PromptResultRecord;

/** Ports whose model answers with the given results in turn, recording each request as sent. */
function portsAnswering(...results: (PromptResultRecord | undefined | Error)[]) {
  const sent: PromptRequest[] = [];
  const failures: unknown[] = [];
  const ports: ChatAiPorts = {
    hasModel: (id) => id === 'cloud_gpt-4.1',
    promptInternalSimple: async (request) => {
      // a copy: the session's list grows after the call
      sent.push({ ...request, agentMessages: request.agentMessages?.map((m) => ({ ...m })) });
      const next = results.shift();
      if (next instanceof Error) throw next;
      return next;
    },
    reportFailure: (error) => failures.push(error),
  };
  return { ports, sent, failures };
}

function asking(request: string, patch: Partial<ChatAiSession> = {}): ChatAiSession {
  return { ...newChatAiSession(), request, ...patch };
}

afterEach(() => vi.restoreAllMocks());

describe('a request of the chat-assisted input', () => {
  it('sends the system prompt and the text with the wish as the whole input, silently', async () => {
    const { ports, sent } = portsAnswering(answer('Short sentences.'));
    const session = asking('  make it shorter  ');
    await sendChatAiRequest(session, 'Long, winding sentences.', prompt, ports);

    expect(sent).toHaveLength(1);
    const request = sent[0];
    expect(request.agentMessages).toEqual([
      { type: 'system', text: 'You refine styles.' },
      { type: 'user', text: '## Current Text\nLong, winding sentences.\n\n## Requested Change\nmake it shorter' },
    ]);
    expect(request).toMatchObject({ prompt, text: null, contextTypes: [], agentMessagesOnly: true, silent: true });
    expect(request.abortController).toBeInstanceOf(AbortController);
    expect(session).toMatchObject({ proposal: 'Short sentences.', request: '', busy: false, aiColumnShown: true, abortController: null });
  });

  it('sends "(empty)" for an empty text', async () => {
    const { ports, sent } = portsAnswering(answer('A style.'));
    await sendChatAiRequest(asking('write one'), '', prompt, ports);
    expect(sent[0].agentMessages?.[1].text).toBe('## Current Text\n(empty)\n\n## Requested Change\nwrite one');
  });

  it.each([
    ['a blank request', asking('   '), prompt],
    ['no prompt', asking('shorter'), null],
    ['a request already running', asking('shorter', { busy: true }), prompt],
    ['a prompt whose model the project lacks', asking('shorter'), { ...prompt, modelId: 'cloud_other' }],
  ])('does nothing for %s', async (_case, session, given) => {
    const { ports, sent } = portsAnswering(answer('never'));
    const before = JSON.stringify(session);
    await sendChatAiRequest(session, 'Text.', given, ports);
    expect(sent).toHaveLength(0);
    expect(JSON.stringify(session)).toBe(before);
  });

  it.each([
    ['Markdown as it came', '**Voice**: dry.\n\nShort lines.', '**Voice**: dry.\n\nShort lines.'],
    ['HTML as plain text', '<p>Dry and <strong>short</strong>.</p>', 'Dry and **short**.'],
    ['surrounding quotation marks dropped', '  "Dry and short."  ', 'Dry and short.'],
  ])('takes the answer as the proposal: %s', async (_case, content, proposal) => {
    const { ports } = portsAnswering(answer(content));
    const session = asking('shorter');
    await sendChatAiRequest(session, 'Text.', prompt, ports);
    expect(session.proposal).toBe(proposal);
    expect(session.conversation.at(-1)).toEqual({ type: 'assistant', text: proposal });
  });

  it('keeps the last proposal and adds no reply when the answer is empty', async () => {
    const { ports } = portsAnswering(answer(''));
    const session = asking('shorter', { proposal: 'Earlier.', aiColumnShown: true });
    await sendChatAiRequest(session, 'Text.', prompt, ports);
    expect(session.proposal).toBe('Earlier.');
    expect(session.conversation.map((m) => m.type)).toEqual(['system', 'user']);
    expect(session.request).toBe('');
  });

  it('continues the conversation with the current text, not the proposal', async () => {
    const { ports, sent } = portsAnswering(answer('Dry.'), answer('Dry, in the present tense.'));
    const session = asking('drier');
    await sendChatAiRequest(session, 'Warm and wordy.', prompt, ports);
    session.request = 'present tense';
    await sendChatAiRequest(session, 'Warm and wordy, edited.', prompt, ports);

    expect(sent[1].agentMessages).toEqual([
      { type: 'system', text: 'You refine styles.' },
      { type: 'user', text: '## Current Text\nWarm and wordy.\n\n## Requested Change\ndrier' },
      { type: 'assistant', text: 'Dry.' },
      { type: 'user', text: '## Current Text\nWarm and wordy, edited.\n\n## Requested Change\npresent tense' },
    ]);
    expect(session.proposal).toBe('Dry, in the present tense.');
  });

  it.each([
    ['nothing back', undefined, NO_RESPONSE],
    ['a record without an answer', {} as PromptResultRecord, NO_RESPONSE],
    ['a failed call', new Error('500 backend down'), '500 backend down'],
  ])('on %s logs and reports the failure and keeps the wish', async (_case, result, message) => {
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    const { ports, failures } = portsAnswering(result);
    const session = asking('shorter', { proposal: 'Earlier.' });
    await sendChatAiRequest(session, 'Text.', prompt, ports);

    expect(log).toHaveBeenCalledWith('Error processing AI request:', expect.objectContaining({ message }));
    expect(failures).toEqual([expect.objectContaining({ message })]);
    expect(session).toMatchObject({ request: 'shorter', proposal: 'Earlier.', busy: false, abortController: null });
  });

  it('is busy while the call runs, and an abort ends it without a report', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const failures: unknown[] = [];
    const session = asking('shorter');
    const ports: ChatAiPorts = {
      hasModel: () => true,
      promptInternalSimple: (request) =>
        new Promise((_resolve, reject) => request.abortController?.signal.addEventListener('abort', () => reject(new Error('aborted')))),
      reportFailure: (error) => failures.push(error),
    };
    const running = sendChatAiRequest(session, 'Text.', prompt, ports);
    expect(session.busy).toBe(true);
    // a second send while busy is ignored
    await sendChatAiRequest(session, 'Text.', prompt, ports);
    session.abortController?.abort();
    await running;
    expect(failures).toEqual([]);
    expect(session.busy).toBe(false);
  });
});

describe('taking the proposal', () => {
  it('gives the proposal, hides the column and starts the next request afresh', async () => {
    const { ports, sent } = portsAnswering(answer('Dry.'), answer('Drier.'));
    const session = asking('drier');
    await sendChatAiRequest(session, 'Warm.', prompt, ports);

    expect(takeProposal(session)).toBe('Dry.');
    expect(session).toMatchObject({ aiColumnShown: false, conversation: [], proposal: '' });

    session.request = 'even drier';
    await sendChatAiRequest(session, 'Dry.', prompt, ports);
    expect(sent[1].agentMessages?.map((m) => m.type)).toEqual(['system', 'user']);
  });
});

describe('the proposal against the current text', () => {
  it.each([
    ['marks added words and leaves removed ones out', 'The cold sea.', 'The grey sea.', [['The ', false], ['grey', true], [' sea.', false]]],
    ['shows an unchanged text as it is', 'Same.', 'Same.', [['Same.', false]]],
    ['marks everything as added for an empty text', '', 'New text.', [['New text.', true]]],
  ])('%s', (_case, current, proposal, expected) => {
    expect(proposalPieces(current, proposal).map((p) => [p.text, p.added])).toEqual(expected);
  });
});
