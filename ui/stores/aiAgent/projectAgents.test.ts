// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createPinia, setActivePinia } from 'pinia';
import { reactive } from 'vue';
import { Editor } from '@tiptap/core';
import { createEditorExtensions } from '../../components/editor/editorExtensions';
import { agentDecorationKey } from '../../components/editor/extensions/agentDecoration';
import { useEditorStore } from '../editor';
import type { PromptRequest, PromptResultRecord } from '../../lib/prompt/records';
import type { ProjectAgent } from '../../lib/types';
import { createProjectAgentActions, createProjectAgentState, type ProjectAgentPorts } from './projectAgents';
import { createIndependentAgentActions } from './independentAgent';
import { createProjectAgentPorts } from '../../boot/ports/projectAgents';

let editor: Editor | null = null;

function mount(html: string): Editor {
  editor = new Editor({ element: document.createElement('div'), content: html, extensions: createEditorExtensions(() => '') });
  useEditorStore().setEditor(editor);
  return editor;
}

function agent(fields: Partial<ProjectAgent> = {}): ProjectAgent {
  return { id: 'a1', title: 'Line Editor', promptId: 'p1', ignoreResultText: 'OK', isIndependent: false, searchPrefix: '//', ...fields };
}

function result(text: string, request: PromptRequest): PromptResultRecord {
  return { request, prompt: request.prompt, text, originalText: text, meta: null, type: 'text', waitingForResponse: false, collapsed: false };
}

/** A model that answers each instruction from the table and records the requests it got. */
function scriptedModel(answer: (request: PromptRequest) => string) {
  const requests: PromptRequest[] = [];
  const promptMultiple = vi.fn(async (request: PromptRequest) => {
    requests.push(request);
    const text = answer(request);
    const record = result(text, request);
    request.onOutput?.(text.slice(0, 3), text.slice(0, 3), false, false, request, record);
    request.onOutput?.(text, text.slice(3), true, false, request, record);
    return record;
  });
  return { requests, promptMultiple };
}

function setup(answer: (request: PromptRequest) => string, overrides: Partial<ProjectAgentPorts> = {}) {
  const model = scriptedModel(answer);
  const ports: ProjectAgentPorts = { ...createProjectAgentPorts(), promptMultiple: model.promptMultiple, notify: vi.fn(), ...overrides };
  const state = reactive(createProjectAgentState());
  const project = createProjectAgentActions(state, ports);
  project.setIndependent(createIndependentAgentActions(project.core));
  const start = (a: ProjectAgent) =>
    project.actions.confirmProjectAgent({ prompt: { id: 'p1', title: 'Edit' } as never, text: '', agent: a, contextTypes: [], abortController: new AbortController() });
  return { state, ...project.actions, start, model };
}

const waiting = async (state: ReturnType<typeof createProjectAgentState>) =>
  vi.waitFor(() => {
    if (!state.currentConfirmationPromise || state.confirmationWidgetData?.isStreaming) throw new Error('no open proposal');
  });
const ended = async (state: ReturnType<typeof createProjectAgentState>) =>
  vi.waitFor(() => {
    if (state.projectAgentProcessing) throw new Error('still running');
  });
const actions = (state: ReturnType<typeof createProjectAgentState>) => state.agentActionHistory.map((e) => e.action.replace(/^\S+\s/, ''));
const decorations = () => agentDecorationKey.getState(editor!.state)!.find().map((d) => (d as unknown as { type: { attrs: Record<string, string> } }).type.attrs['data-agent-status']);

beforeEach(() => setActivePinia(createPinia()));
afterEach(() => {
  editor?.destroy();
  editor = null;
});

describe('paragraph agent', () => {
  it('accepts the first marked paragraph, skips the second, and ends', async () => {
    const ed = mount('<p>Intro stays.</p><p>// make it loud</p><p>Middle.</p><p>// make it quiet</p>');
    const run = setup((r) => (String(r.text).includes('loud') ? 'LOUD TEXT' : 'quiet text'));
    run.start(agent());
    await waiting(run.state);
    expect(run.state.confirmationWidgetData?.aiSuggestion).toBe('LOUD TEXT');
    expect(run.state.confirmationWidgetData?.originalText).toBe('// make it loud');
    expect(decorations()).toEqual(['awaiting_confirmation']);
    run.onWidgetAccept(run.state.confirmationWidgetData!);
    await vi.waitFor(() => expect(run.state.confirmationWidgetData?.originalText).toBe('// make it quiet'));
    await waiting(run.state);
    run.onWidgetReject(run.state.confirmationWidgetData!);
    await ended(run.state);
    expect(ed.getHTML()).toBe('<p>Intro stays.</p><p>LOUD TEXT</p><p>Middle.</p><p>// make it quiet</p>');
    expect(run.model.requests.map((r) => r.text)).toEqual(['make it loud', 'make it quiet']);
    expect(actions(run.state)).toEqual([
      'Agent started', 'Found paragraph to process', 'Processing paragraph', 'Suggested change', 'User accepted change',
      'Looking for next paragraph', 'Found paragraph to process', 'Processing paragraph', 'Suggested change', 'User skipped paragraph',
      'Looking for next paragraph', 'All paragraphs processed',
    ]);
    expect(run.state.agentStatus).toBe('Completed');
    expect(decorations()).toEqual([]);
  });

  it('answers a proposal: the feedback goes with the next request, undo restores the first suggestion', async () => {
    const ed = mount('<p>// shorten this</p>');
    let round = 0;
    const run = setup(() => (++round === 1 ? 'A long version.' : 'Short.'));
    run.start(agent());
    await waiting(run.state);
    await run.onWidgetChat('Make it shorter');
    await waiting(run.state);
    const last = run.model.requests[1].appendMessages!;
    expect(last.slice(-2)).toEqual([
      { type: 'assistant', text: 'A long version.' },
      { type: 'user', text: 'Make it shorter' },
    ]);
    expect(run.state.confirmationWidgetData?.aiSuggestion).toBe('Short.');
    run.onWidgetUndo();
    expect(run.state.confirmationWidgetData?.aiSuggestion).toBe('A long version.');
    expect(run.state.confirmationWidgetData?.conversationMessages).toEqual([]);
    await run.onWidgetChat('Shorter still');
    await waiting(run.state);
    run.onWidgetAccept(run.state.confirmationWidgetData!);
    await ended(run.state);
    expect(ed.getHTML()).toBe('<p>Short.</p>');
  });

  it.each([
    ['OK', true],
    ['  ok  ', true],
    ['"Ok"', true],
    ["'OK", true],
    ['OK.', false],
    ['""OK""', false],
  ])('answer %j is the ignore text: %s', async (answer, ignored) => {
    mount('<p>// check</p>');
    const run = setup(() => answer);
    run.start(agent());
    if (ignored) {
      await ended(run.state);
      expect(actions(run.state)).toContain('Suggestion ignored');
    } else {
      await waiting(run.state);
      expect(actions(run.state)).not.toContain('Suggestion ignored');
      run.stopAgentProcessing();
    }
  });

  it('with an empty prefix takes every paragraph once and moves on after each accept', async () => {
    const ed = mount('<p>first</p><p></p><p>second</p>');
    const run = setup((r) => String(r.text).toUpperCase());
    run.start(agent({ searchPrefix: '' }));
    for (const expected of ['first', 'second']) {
      await vi.waitFor(() => expect(run.state.confirmationWidgetData?.originalText).toBe(expected));
      await waiting(run.state);
      run.onWidgetAccept(run.state.confirmationWidgetData!);
    }
    await ended(run.state);
    expect(run.model.requests.map((r) => r.text)).toEqual(['first', 'second']);
    expect(ed.getHTML()).toBe('<p>FIRST</p><p></p><p>SECOND</p>');
  });

  it('a paragraph holding only the prefix is no instruction; an agent without a prefix looks for "//"', async () => {
    mount('<p>//</p><p>//   </p><p>plain</p><p>// real one</p>');
    const run = setup(() => 'done');
    run.start(agent({ searchPrefix: undefined }));
    await waiting(run.state);
    expect(run.model.requests.map((r) => r.text)).toEqual(['real one']);
    run.stopAgentProcessing();
  });

  it('puts an accepted edit into its own paragraph after the writer typed elsewhere', async () => {
    const ed = mount('<p>Top.</p><p>// rewrite me</p><p>Bottom.</p>');
    const run = setup(() => 'Rewritten.');
    run.start(agent());
    await waiting(run.state);
    ed.chain().insertContentAt(0, '<p>A new opening paragraph typed meanwhile.</p>').run();
    ed.chain().insertContentAt(ed.state.doc.content.size, '<p>And one at the end.</p>').run();
    run.onWidgetAccept(run.state.confirmationWidgetData!);
    await ended(run.state);
    expect(ed.getHTML()).toBe(
      '<p>A new opening paragraph typed meanwhile.</p><p>Top.</p><p>Rewritten.</p><p>Bottom.</p><p>And one at the end.</p>',
    );
  });

  it('runs nothing the suggestion carries: the accepted HTML is cleaned', async () => {
    const ed = mount('<p>// add a picture</p>');
    const run = setup(() => 'Text <img src=x onerror="window.__hit=1"> <script>window.__hit=2</script> end');
    run.start(agent());
    await waiting(run.state);
    run.onWidgetAccept(run.state.confirmationWidgetData!);
    await ended(run.state);
    expect(ed.view.dom.querySelector('img, script, [onerror]')).toBeNull();
    expect(ed.view.dom.textContent).toContain('Text');
  });

  it('an accepted suggestion brings no image that loads from an address', async () => {
    const ed = mount('<p>// add a picture</p>');
    const run = setup(() => 'Look: ![b](http://127.0.0.1:9/beacon.png) done');
    run.start(agent());
    await waiting(run.state);
    run.onWidgetAccept(run.state.confirmationWidgetData!);
    await ended(run.state);
    expect(ed.getHTML()).not.toContain('beacon.png');
    expect(ed.view.dom.textContent).toContain('done');
  });

  it('stopping while a proposal waits ends the run at once and removes the marks', async () => {
    const ed = mount('<p>// one</p><p>// two</p>');
    const run = setup(() => 'new');
    run.start(agent());
    await waiting(run.state);
    run.stopAgentProcessing();
    await ended(run.state);
    expect(actions(run.state).at(-1)).toBe('User stopped agent');
    expect(run.state.agentStatus).toBe('Stopped by user');
    expect(run.model.requests).toHaveLength(1);
    expect(decorations()).toEqual([]);
    expect(ed.getHTML()).toBe('<p>// one</p><p>// two</p>');
  });

  it('stopping while the answer streams ends as "Stopped by user", even when the aborted run throws', async () => {
    mount('<p>// one</p>');
    const promptMultiple = (request: PromptRequest) =>
      new Promise((_resolve, reject) => {
        request.onOutput?.('Hal', 'Hal', false, false, request, result('Hal', request));
        request.abortController?.signal.addEventListener('abort', () => reject(new DOMException('aborted', 'AbortError')));
      });
    const run = setup(() => '', { promptMultiple });
    run.start(agent());
    await vi.waitFor(() => expect(run.state.confirmationWidgetData?.aiSuggestion).toBe('Hal'));
    run.stopAgentProcessing();
    await ended(run.state);
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(run.state.agentStatus).toBe('Stopped by user');
    expect(actions(run.state).at(-1)).toBe('User stopped agent');
  });

  it('a thrown failure of the prompt run ends the run with "Error occurred"', async () => {
    mount('<p>// one</p>');
    const run = setup(() => '', { promptMultiple: () => Promise.reject(new Error('model gone')) });
    run.start(agent());
    await ended(run.state);
    expect(run.state.agentStatus).toBe('Error occurred');
    expect(actions(run.state)).toEqual(expect.arrayContaining(['Error in prompt execution', 'Error occurred']));
  });

  it('the paste button replaces the paragraph found by its identity, after edits above it', async () => {
    const ed = mount('<p>// fix</p><p>Other.</p>');
    const run = setup(() => 'x');
    run.start(agent());
    await waiting(run.state);
    const id = run.state.confirmationWidgetData!.nodeId!;
    ed.chain().insertContentAt(0, '<p>Above.</p>').run();
    expect(run.replaceParagraphWithContent(id, 'Pasted <b>plain</b>')).toBe(true);
    expect(ed.getHTML()).toBe('<p>Above.</p><p>Pasted &lt;b&gt;plain&lt;/b&gt;</p><p>Other.</p>');
    expect(run.replaceParagraphWithContent('nobody', 'x')).toBe(false);
    run.stopAgentProcessing();
  });
});
