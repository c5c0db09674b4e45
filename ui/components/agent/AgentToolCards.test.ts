// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { createPinia, setActivePinia, type Pinia } from 'pinia';
import { Quasar } from 'quasar';
import { useAiAgentStore } from '../../stores/aiAgent';
import type { AgentToolCall } from '../../lib/agent/chatRecords';
import AgentToolApproval from './AgentToolApproval.vue';
import ToolCallDisplay from './ToolCallDisplay.vue';

let pinia: Pinia;
let wrappers: VueWrapper[] = [];
beforeEach(() => {
  document.body.innerHTML = '';
  pinia = createPinia();
  setActivePinia(pinia);
});
afterEach(() => {
  wrappers.forEach((w) => w.unmount());
  wrappers = [];
});

const call = (id: string, name: string, args: object): AgentToolCall => ({ id, type: 'function', function: { name, arguments: JSON.stringify(args) } });
const mountIt = <P extends object>(component: unknown, props: P) => {
  const w = mount(component as never, { props: props as never, attachTo: document.body, global: { plugins: [Quasar, pinia] } });
  wrappers.push(w);
  return w;
};
const buttons = (w: VueWrapper) => w.findAll('button').map((b) => ({ text: b.text(), disabled: b.attributes('disabled') !== undefined }));

describe('the approval card', () => {
  it('counts the ticked calls on its allow button and disables it when none is ticked', async () => {
    const agent = useAiAgentStore();
    const batch = [call('a', 'editDocument', { fileId: 'x', old_string: '<p>old</p>', new_string: '<p>new</p>' }), call('b', 'createFile', { title: 'Map' })];
    void agent.showToolApproval(batch);
    const w = mountIt(AgentToolApproval, { batch });
    await flushPromises();
    expect(w.text()).toContain('wants to use 2 tools');
    expect(buttons(w).at(-1)).toEqual({ text: 'Allow All (2)', disabled: false });
    agent.toggleTool('a');
    await flushPromises();
    expect(buttons(w).at(-1)).toEqual({ text: 'Allow Selected (1)', disabled: false });
    agent.toggleTool('b');
    await flushPromises();
    expect(buttons(w).at(-1)).toEqual({ text: 'Allow Selected (0)', disabled: true });
  });

  it('shows an edit and a new page without the remote images they bring, and says what is left out', async () => {
    const agent = useAiAgentStore();
    const batch = [
      call('a', 'editDocument', { fileId: 'x', old_string: '<p>old</p>', new_string: '<p>new<img src="http://t.test/beacon.png"></p>' }),
      call('b', 'createFile', { title: 'Map', content: '<p>Map<img src="https://t.test/m.png"></p>' }),
    ];
    void agent.showToolApproval(batch);
    const w = mountIt(AgentToolApproval, { batch });
    await flushPromises();
    expect(w.findAll('.agent-edit-dropped').map((d) => d.text())).toEqual(['Remote images left out: http://t.test/beacon.png', 'Remote images left out: https://t.test/m.png']);
    expect(w.findAll('.agent-edit-diff .diff-box').map((d) => d.text())).toEqual(['old', 'new']);
  });

  it('a single call has no tick box; unticking it on its tool card disables "Allow"', async () => {
    const agent = useAiAgentStore();
    const batch = [call('a', 'setFileSummary', { fileId: 'x', summary: 'Short' })];
    void agent.showToolApproval(batch);
    const card = mountIt(AgentToolApproval, { batch });
    const tool = mountIt(ToolCallDisplay, { toolCall: batch[0], isPending: true, isSelected: true });
    await flushPromises();
    expect(card.findAll('.q-checkbox')).toHaveLength(0);
    expect(card.find('.approval-summary').text()).toBe('Summary: Short');
    await tool.find('.tool-call-toggle').trigger('click');
    await flushPromises();
    expect(agent.selectedTools).toEqual([]);
    expect(buttons(card).at(-1)).toEqual({ text: 'Allow', disabled: true });
  });
});

describe('the tool card', () => {
  it('shows a long result cut, then whole, and marks errors', async () => {
    const long = 'y'.repeat(600);
    const w = mountIt(ToolCallDisplay, { toolCall: call('a', 'readFile', { fileId: 'x' }), toolResult: long });
    expect(w.find('.tool-call-result pre').text()).toBe('y'.repeat(500) + '...');
    expect(w.find('.tool-call-result').classes()).toContain('bg-green-1');
    await w.findAll('button').find((b) => b.text() === 'Show more')!.trigger('click');
    expect(w.find('.tool-call-result pre').text()).toBe(long);
    expect(w.findAll('button').some((b) => b.text() === 'Show less')).toBe(true);
    await w.setProps({ toolResult: 'Error: File with ID x not found' } as never);
    expect(w.find('.tool-call-result').classes()).toContain('bg-red-1');
    expect(w.find('.tool-call-result .q-icon').classes()).toContain('mdi-alert-circle');
  });

  it('shows an edit as a diff instead of its parameters', async () => {
    const w = mountIt(ToolCallDisplay, { toolCall: call('a', 'editDocument', { fileId: 'x', old_string: '<p>A red door</p>', new_string: '<p>A blue door</p>' }) });
    await w.find('.tool-call-expand').trigger('click');
    expect(w.find('.diff-removed').text()).toBe('red');
    expect(w.find('.diff-added').text()).toBe('blue');
    expect(w.text()).not.toContain('Parameters:');
  });
});
