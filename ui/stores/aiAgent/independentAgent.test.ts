// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createPinia, setActivePinia } from 'pinia';
import { reactive } from 'vue';
import { Editor } from '@tiptap/core';
import { createEditorExtensions } from '../../components/editor/editorExtensions';
import { useEditorStore } from '../editor';
import type { PromptRequest, PromptResultRecord, TextMessage } from '../../lib/prompt/records';
import type { ProjectAgent } from '../../lib/types';
import { createProjectAgentActions, createProjectAgentState, type ProjectAgentPorts } from './projectAgents';
import { createIndependentAgentActions, NOT_APPLIED_TEXT, SKIPPED_TEXT } from './independentAgent';
import { createProjectAgentPorts } from '../../boot/ports/projectAgents';

let editor: Editor | null = null;
const page = { content: '' };

function open(html: string): Editor {
  page.content = html;
  editor = new Editor({ element: document.createElement('div'), content: html, extensions: createEditorExtensions(() => '') });
  useEditorStore().setEditor(editor);
  return editor;
}

const call = (id: string, name: string, args: unknown) => ({ id, type: 'function', function: { name, arguments: typeof args === 'string' ? args : JSON.stringify(args) } });
const modify = (id: string, oldString: string, newString: string) => call(id, 'modify', { old_string: oldString, new_string: newString, reasoning: 'why ' + id });

/** A model that gives one scripted reply per request and records what it was sent. */
function setup(replies: { content?: string; tool_calls?: unknown[] }[], answered: Promise<unknown> = Promise.resolve()) {
  const requests: PromptRequest[] = [];
  const promptInternalSimple = vi.fn(async (request: PromptRequest) => {
    requests.push({ ...request, appendMessages: request.appendMessages ? [...request.appendMessages] : request.appendMessages });
    // as the provider client does: an aborted request throws
    const aborted = new Promise<never>((_resolve, reject) =>
      request.abortController?.signal.addEventListener('abort', () => reject(new DOMException('Request was aborted.', 'AbortError'))),
    );
    await Promise.race([answered, aborted]);
    const message = replies.shift();
    return { request, text: '', completionResponse: message ? { choices: [{ message }] } : { choices: [] } } as unknown as PromptResultRecord;
  });
  const notify = vi.fn();
  const ports: ProjectAgentPorts = {
    ...createProjectAgentPorts(),
    promptInternalSimple,
    pageHtml: () => page.content,
    setPageHtml: (html) => {
      page.content = html;
      editor?.commands.setContent(html, { emitUpdate: false });
    },
    notify,
  };
  const state = reactive(createProjectAgentState());
  const project = createProjectAgentActions(state, ports);
  const independent = createIndependentAgentActions(project.core);
  project.setIndependent(independent);
  const agent: ProjectAgent = { id: 'i', title: 'Proofreader', promptId: 'p', ignoreResultText: 'OK', isIndependent: true };
  project.actions.confirmProjectAgent({ prompt: { id: 'p' } as never, text: '', agent, contextTypes: [], abortController: new AbortController() });
  return { state, requests, notify, ...project.actions, ...independent };
}

type State = ReturnType<typeof createProjectAgentState>;
const proposal = (state: State, oldText: string) =>
  vi.waitFor(() => expect(state.currentConfirmationPromise && state.confirmationWidgetData?.originalText).toBe(oldText));
const ended = (state: State) => vi.waitFor(() => expect(state.projectAgentProcessing).toBe(false));
const actions = (state: State) => state.agentActionHistory.map((e) => e.action.replace(/^\S+\s/, ''));
const toolTexts = (messages: TextMessage[] | null | undefined) => (messages ?? []).filter((m) => m.type === 'tool').map((m) => m.text);

beforeEach(() => setActivePinia(createPinia()));
afterEach(() => {
  editor?.destroy();
  editor = null;
});

describe('independent agent', () => {
  it('proposes two changes in turn, takes the accepted one into the page, and ends on stop', async () => {
    const ed = open('<p>One cat.</p><p>Two dogs.</p>');
    const run = setup([
      { content: 'Fixing', tool_calls: [modify('c1', '<p>One cat.</p>', '<p>One lion.</p>'), modify('c2', '<p>Two dogs.</p>', '<p>Two wolves.</p>'), call('c3', 'stop', { reasoning: 'done' })] },
    ]);
    await proposal(run.state, '<p>One cat.</p>');
    expect(run.state.confirmationWidgetData).toMatchObject({ isIndependentAgent: true, reasoning: 'why c1', aiSuggestion: '<p>One lion.</p>' });
    // what the writer typed into the suggestion does not apply: the tool's new HTML does
    run.onWidgetAccept({ ...run.state.confirmationWidgetData!, aiSuggestion: 'edited in the widget' });
    await proposal(run.state, '<p>Two dogs.</p>');
    run.onWidgetReject(run.state.confirmationWidgetData!);
    await ended(run.state);
    expect(ed.getHTML()).toBe('<p>One lion.</p><p>Two dogs.</p>');
    expect(run.requests).toHaveLength(1);
    expect(run.requests[0]).toMatchObject({ text: '<p>One cat.</p><p>Two dogs.</p>', isIndependentAgent: true, useRawHtml: true });
    expect(actions(run.state)).toEqual([
      'Agent started', 'Suggested modification', 'User accepted change', 'Suggested modification', 'User skipped change', 'Agent finished his work',
    ]);
    expect(run.state.agentStatus).toBe('Completed');
  });

  it('sends the page again with the outcome of each call, and ends when the model suggests nothing', async () => {
    open('<p>A b.</p><p>A b.</p><p>Other.</p>');
    const run = setup([
      { tool_calls: [modify('c1', '<p>A b.</p>', '<p>X</p>'), modify('c2', '<p>Other.</p>', '<p>Else.</p>'), call('c3', 'modify', '{not json')] },
      { content: 'Nothing more' },
    ]);
    await proposal(run.state, '<p>Other.</p>');
    run.onWidgetReject(run.state.confirmationWidgetData!);
    await ended(run.state);
    expect(run.requests).toHaveLength(2);
    const second = run.requests[1].appendMessages!;
    expect(toolTexts(second)).toEqual([
      'Error: Found multiple matches for the provided text. Please include more surrounding context (2-3 paragraphs before and after) to make the match unique.',
      SKIPPED_TEXT,
      'Error: Invalid tool arguments: not valid JSON',
    ]);
    expect(second.at(-1)).toEqual({ type: 'user', text: '<p>A b.</p><p>A b.</p><p>Other.</p>' });
    expect(actions(run.state).at(-1)).toBe('No actions suggested');
    expect(run.state.agentStatus).toBe('No actions to perform');
  });

  it('feedback on a proposal comes back as that call\'s result before any new request', async () => {
    open('<p>Hello.</p>');
    const run = setup([{ tool_calls: [modify('c1', '<p>Hello.</p>', '<p>Hi.</p>')] }, { tool_calls: [call('c2', 'stop', { reasoning: 'ok' })] }]);
    await proposal(run.state, '<p>Hello.</p>');
    await run.onWidgetChat('Warmer');
    await ended(run.state);
    expect(toolTexts(run.requests[1].appendMessages)).toEqual([
      'User provided feedback on the modification: "Warmer". Please revise the modification based on this feedback.',
    ]);
  });

  it('stopping while a proposal waits drops the rest of the reply', async () => {
    const ed = open('<p>One.</p><p>Two.</p>');
    const run = setup([{ tool_calls: [modify('c1', '<p>One.</p>', '<p>1</p>'), modify('c2', '<p>Two.</p>', '<p>2</p>')] }]);
    await proposal(run.state, '<p>One.</p>');
    run.stopAgentProcessing();
    await ended(run.state);
    expect(actions(run.state).filter((a) => a === 'Suggested modification')).toHaveLength(1);
    expect(actions(run.state).at(-1)).toBe('User stopped agent');
    expect(ed.getHTML()).toBe('<p>One.</p><p>Two.</p>');
    expect(run.requests).toHaveLength(1);
  });

  it('a blank page ends the run without a request', async () => {
    open('');
    page.content = '   ';
    const run = setup([]);
    await ended(run.state);
    expect(run.requests).toHaveLength(0);
    expect(run.state.agentActionHistory).toEqual([]);
  });

  it('an accept whose passage is gone from the page is reported as not applied, to the writer and the model', async () => {
    const ed = open('<p>One cat.</p><p>Two dogs.</p>');
    const run = setup([{ tool_calls: [modify('c1', '<p>One cat.</p>', '<p>One lion.</p>')] }, { content: 'Done' }]);
    await proposal(run.state, '<p>One cat.</p>');
    // the writer rewrites the passage while the proposal waits
    page.content = '<p>One tiger.</p><p>Two dogs.</p>';
    ed.commands.setContent(page.content, { emitUpdate: false });
    run.onWidgetAccept(run.state.confirmationWidgetData!);
    await ended(run.state);
    expect(page.content).toBe('<p>One tiger.</p><p>Two dogs.</p>');
    expect(run.notify).toHaveBeenCalledWith('The change was not applied: the text it replaces is no longer in the page.', 'error');
    expect(actions(run.state)).toContain('Change not applied');
    expect(actions(run.state)).not.toContain('User accepted change');
    expect(toolTexts(run.requests[1].appendMessages)).toEqual([NOT_APPLIED_TEXT]);
  });

  it('stopping while the model analyses the page ends as "Stopped by user"', async () => {
    open('<p>Hello.</p>');
    const never = new Promise(() => {});
    const run = setup([{ tool_calls: [modify('c1', '<p>Hello.</p>', '<p>Hi.</p>')] }], never);
    await vi.waitFor(() => expect(run.requests).toHaveLength(1));
    expect(run.state.agentStatus).toBe('Analyzing document...');
    run.stopAgentProcessing();
    await ended(run.state);
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(run.state.agentStatus).toBe('Stopped by user');
    expect(actions(run.state)).toEqual(['Agent started', 'User stopped agent']);
  });
});
