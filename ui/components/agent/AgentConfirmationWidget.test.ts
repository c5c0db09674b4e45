// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { reactive } from 'vue';
import { Quasar } from 'quasar';
import type { ConfirmationWidgetData } from '../../stores/aiAgent/projectAgents';
import AgentConfirmationWidget from './AgentConfirmationWidget.vue';

let wrappers: VueWrapper[] = [];
afterEach(() => {
  wrappers.forEach((w) => w.unmount());
  wrappers = [];
});

function proposal(fields: Partial<ConfirmationWidgetData> = {}): ConfirmationWidgetData {
  return reactive({
    agentTitle: 'Line Editor',
    paragraphRange: { from: 3, to: 20 },
    originalText: 'The cat sat.',
    nodeId: 'agent-p-1',
    conversationMessages: [],
    isStreaming: false,
    aiSuggestion: 'The black cat sat.',
    originalAiSuggestion: 'The black cat sat.',
    promptResult: null,
    ...fields,
  });
}

function mountWidget(data: ConfirmationWidgetData, fontClasses?: string[]) {
  const w = mount(AgentConfirmationWidget, { props: { widgetData: data, fontClasses }, attachTo: document.body, global: { plugins: [Quasar] } });
  wrappers.push(w);
  return w;
}
const button = (w: VueWrapper, label: string) => w.findAll('button').find((b) => b.text().includes(label));
const labels = (w: VueWrapper) => w.findAll('button').map((b) => b.text()).filter(Boolean);

describe('the confirmation widget', () => {
  it('marks added words inline and nothing in the "Before:" part', async () => {
    const w = mountWidget(proposal());
    expect(w.findAll('.diff-added').map((e) => e.text())).toEqual(['black']);
    expect(w.text()).toContain('Line Editor suggestions:');
    await button(w, 'Before/After View')!.trigger('click');
    expect(w.text()).toContain('Before:');
    expect(w.findAll('.diff-removed')).toHaveLength(0);
    expect(w.findAll('.diff-added').map((e) => e.text())).toEqual(['black']);
  });

  it('accepts the suggestion as edited in the inline view', async () => {
    const data = proposal();
    const w = mountWidget(data);
    await w.find('[data-test="widget-inline"]').trigger('focus');
    await flushPromises();
    const box = w.find('[data-test="widget-edit"]');
    (box.element as HTMLElement).innerText = 'A grey cat.';
    await box.trigger('blur');
    await button(w, 'Accept')!.trigger('click');
    expect(w.emitted('accept')![0]).toEqual([{ paragraphRange: { from: 3, to: 20 }, originalText: 'The cat sat.', aiSuggestion: 'A grey cat.' }]);
  });

  it.each([
    ['streaming', { isStreaming: true }, false],
    ['blank', { aiSuggestion: '  ' }, false],
    ['complete', {}, true],
  ])('a %s suggestion shows the feedback field: %s', (_name, fields, shown) => {
    const w = mountWidget(proposal(fields));
    expect(w.text().includes('Reject and reply to AI...')).toBe(shown);
  });

  it('sends trimmed feedback on Enter and empties the field', async () => {
    const w = mountWidget(proposal());
    const input = w.find('input');
    await input.setValue('  Make it shorter  ');
    await input.trigger('keydown', { key: 'Enter' });
    expect(w.emitted('chat')).toEqual([['Make it shorter']]);
    expect((input.element as HTMLInputElement).value).toBe('');
  });

  it.each([
    ['paragraph, no exchange yet', {}, false],
    ['paragraph after feedback', { conversationMessages: [{ type: 'user', text: 'x' }] }, true],
    ['independent, unedited', { isIndependentAgent: true }, false],
    ['independent, edited', { isIndependentAgent: true, aiSuggestion: 'Changed' }, true],
  ])('"Undo Chat" for a %s: %s', (_name, fields, shown) => {
    const w = mountWidget(proposal(fields as Partial<ConfirmationWidgetData>));
    expect(labels(w).some((l) => l.includes('Undo Chat'))).toBe(shown);
  });

  it('while streaming the buttons are disabled but the close button still skips', async () => {
    const w = mountWidget(proposal({ isStreaming: true, aiSuggestion: 'The bl' }));
    expect(button(w, 'Accept')!.attributes('disabled')).toBeDefined();
    expect(button(w, 'Skip paragraph')!.attributes('disabled')).toBeDefined();
    await w.find('[data-test="widget-close"]').trigger('click');
    expect(w.emitted('reject')![0]).toEqual([{ paragraphRange: { from: 3, to: 20 }, originalText: 'The cat sat.', nodeId: 'agent-p-1' }]);
  });

  it('shows the model text as text, never as markup', () => {
    const w = mountWidget(proposal({ aiSuggestion: 'Hi <img src=x onerror="window.__hit=1">' }));
    expect(w.find('img').exists()).toBe(false);
    expect(w.text()).toContain('Hi');
  });

  it("shows the suggestion in the page's font, also while it is edited", async () => {
    const w = mountWidget(proposal(), ['write-sans-serif', 'write-large']);
    expect(w.find('[data-test="widget-inline"]').classes()).toEqual(expect.arrayContaining(['write-sans-serif', 'write-large']));
    await w.find('[data-test="widget-inline"]').trigger('focus');
    await flushPromises();
    expect(w.find('[data-test="widget-edit"]').classes()).toEqual(expect.arrayContaining(['write-sans-serif', 'write-large']));
  });
});
