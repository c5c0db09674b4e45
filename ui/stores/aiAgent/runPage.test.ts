// @vitest-environment jsdom
// A project-agent run belongs to the page it started on: the real editor component holds the open
// page, and the writer switches to another page while the agent works.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { createPinia, setActivePinia, type Pinia } from 'pinia';
import { defineComponent, h, reactive } from 'vue';
import { Quasar } from 'quasar';
import TextEditor from '../../components/editor/TextEditor.vue';
import { useEditorStore } from '../editor';
import { useFilesStore } from '../files';
import type { PromptRequest, PromptResultRecord } from '../../lib/prompt/records';
import type { ProjectAgent, ProjectFile } from '../../lib/types';
import { createProjectAgentActions, createProjectAgentState, type ProjectAgentPorts } from './projectAgents';
import { createIndependentAgentActions } from './independentAgent';
import { createProjectAgentPorts } from '../../boot/ports/projectAgents';

let pinia: Pinia;
let wrapper: VueWrapper | null = null;

beforeEach(() => {
  pinia = createPinia();
  setActivePinia(pinia);
});
afterEach(() => {
  wrapper?.unmount();
  wrapper = null;
  document.body.innerHTML = '';
});

const PAGE_A = '<p>Intro of A.</p><p>// rewrite me</p><p>End of A.</p>';
const PAGE_B = '<p>Page B opens here.</p><p>Page B goes on.</p><p>Page B ends.</p>';

/** The open page in the editor, as the page view binds it: updates go to the page they came from. */
async function openPages() {
  const files = useFilesStore();
  const a = { id: 'page-a', title: 'A', content: PAGE_A } as ProjectFile;
  const b = { id: 'page-b', title: 'B', content: PAGE_B } as ProjectFile;
  files.files = [a, b];
  files.selectedFile = files.files[0];
  const Host = defineComponent(() => () => {
    const page = files.selectedFile;
    return page
      ? h(TextEditor, {
          modelValue: page.content ?? '',
          pageId: page.id,
          'onUpdate:modelValue': (html: string, id: string | null) => {
            const target = files.files.find((p) => p.id === id);
            if (target) target.content = html;
          },
        })
      : null;
  });
  wrapper = mount(Host, { attachTo: document.body, global: { plugins: [Quasar, pinia] } });
  await flushPromises();
  const page = (id: string) => files.files.find((p) => p.id === id)!;
  return {
    page,
    switchTo: async (id: string) => {
      files.selectedFile = page(id);
      await flushPromises();
    },
    editorHtml: () => useEditorStore().editor!.getHTML(),
  };
}

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

function setup(overrides: Partial<ProjectAgentPorts>) {
  const ports: ProjectAgentPorts = { ...createProjectAgentPorts(), notify: vi.fn(), ...overrides };
  const state = reactive(createProjectAgentState());
  const project = createProjectAgentActions(state, ports);
  project.setIndependent(createIndependentAgentActions(project.core));
  const start = (agent: ProjectAgent) =>
    project.actions.confirmProjectAgent({ prompt: { id: 'p' } as never, text: '', agent, contextTypes: [], abortController: new AbortController() });
  return { state, ports, ...project.actions, start };
}

const lastAction = (state: ReturnType<typeof createProjectAgentState>) => state.agentActionHistory.at(-1)?.action.replace(/^\S+\s/, '');

describe('a project-agent run and its page', () => {
  it('a paragraph proposal cannot be accepted into the page opened after it', async () => {
    const pages = await openPages();
    const promptMultiple = vi.fn(async (request: PromptRequest) => {
      const record = { request, text: 'Rewritten in A.', originalText: 'Rewritten in A.' } as PromptResultRecord;
      request.onOutput?.('Rewritten in A.', 'Rewritten in A.', true, false, request, record);
      return record;
    });
    const run = setup({ promptMultiple });
    run.start({ id: 'a', title: 'Line Editor', promptId: 'p', ignoreResultText: 'OK', isIndependent: false, searchPrefix: '//' });
    await vi.waitFor(() => expect(run.state.currentConfirmationPromise && run.state.confirmationWidgetData?.isStreaming === false).toBe(true));
    const shown = { ...run.state.confirmationWidgetData! };

    await pages.switchTo('page-b');
    expect(run.state.confirmationWidgetData).toBeNull();
    expect(run.state.projectAgentProcessing).toBe(false);
    expect(lastAction(run.state)).toBe('Agent stopped: the page it worked on was closed');
    expect(run.ports.notify).toHaveBeenCalledWith(expect.stringContaining('the page it worked on was closed'), 'agent');
    // an Accept that was still on its way is refused
    run.onWidgetAccept(shown);
    await flushPromises();
    expect(pages.editorHtml()).toBe(PAGE_B);
    expect(pages.page('page-b').content).toBe(PAGE_B);

    await pages.switchTo('page-a');
    expect(pages.editorHtml()).toBe(PAGE_A);
    expect(promptMultiple).toHaveBeenCalledTimes(1);
  });

  it('the independent agent never takes the page opened while it analyses for its own', async () => {
    const pages = await openPages();
    const answer = deferred<void>();
    const requests: string[] = [];
    const promptInternalSimple = vi.fn(async (request: PromptRequest) => {
      requests.push(String(request.text));
      await answer.promise;
      if (request.abortController?.signal.aborted) throw new DOMException('aborted', 'AbortError');
      const call = { id: 'c1', type: 'function', function: { name: 'modify', arguments: JSON.stringify({ old_string: '<p>Page B goes on.</p>', new_string: '<p>Written by the agent.</p>', reasoning: 'r' }) } };
      return { request, text: '', completionResponse: { choices: [{ message: { content: '', tool_calls: [call] } }] } } as unknown as PromptResultRecord;
    });
    const run = setup({ promptInternalSimple });
    run.start({ id: 'i', title: 'Proofreader', promptId: 'p', ignoreResultText: 'OK', isIndependent: true });
    await vi.waitFor(() => expect(requests).toEqual([PAGE_A]));

    await pages.switchTo('page-b');
    answer.resolve();
    await flushPromises();
    expect(run.state.confirmationWidgetData).toBeNull();
    expect(run.state.projectAgentProcessing).toBe(false);
    expect(run.state.agentStatus).toBe('Stopped: the page was closed');
    expect(requests).toEqual([PAGE_A]);
    expect(pages.editorHtml()).toBe(PAGE_B);
    expect(pages.page('page-b').content).toBe(PAGE_B);
  });
});
