// @vitest-environment jsdom
// Image results and the card's other states: the upload that stands between a generated picture
// and the page, edit mode, prompt agents at work, results before agents and inline cards.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, type VueWrapper } from '@vue/test-utils';
import { createPinia, setActivePinia, type Pinia } from 'pinia';
import { Editor } from '@tiptap/core';
import { createEditorExtensions } from '../editor/editorExtensions';
import { useEditorStore } from '../../stores/editor';
import { useFilesStore } from '../../stores/files';
import type { PromptRequest } from '../../lib/prompt/records';
import type { ProjectFile } from '../../lib/types';
import { clickMenuEntry, mountCard, resultRecord, type RecordExtra } from '../../test-support/resultCard';
import { agentSketch } from '../../test-support/records';

const upload = vi.hoisted(() => ({ result: null as string | null, calls: [] as (string | undefined)[] }));
vi.mock('./promptResultImages', () => ({
  uploadResultImage: async (url: string | undefined) => {
    upload.calls.push(url);
    return upload.result;
  },
}));

let pinia: Pinia;
let wrapper: VueWrapper | null = null;
let editor: Editor | null = null;

beforeEach(() => {
  pinia = createPinia();
  setActivePinia(pinia);
  upload.calls = [];
});
afterEach(() => {
  wrapper?.unmount();
  wrapper = null;
  editor?.destroy();
  editor = null;
});

async function show(extra: RecordExtra, props: Record<string, unknown> = {}) {
  const mounted = await mountCard(pinia, resultRecord(extra), props);
  wrapper = mounted.wrapper;
  return mounted;
}

const image = { type: 'image', images: ['http://127.0.0.1:5050/generated/1.png'], promptStyle: 'general' };

describe('an image result', () => {
  it.each([
    { uploaded: 'http://127.0.0.1:5050/images/stored.png', expected: '<p>Before </p><img src="http://127.0.0.1:5050/images/stored.png"><p> after</p>' },
    { uploaded: null, expected: '<p>Before WORD after</p>' },
  ])('inserts the uploaded copy in place of the selection, or leaves the page as it was (upload $uploaded)', async ({ uploaded, expected }) => {
    upload.result = uploaded;
    editor = new Editor({ extensions: createEditorExtensions(() => ''), content: '<p>Before WORD after</p>' });
    useEditorStore().setEditor(editor);
    editor.commands.setTextSelection({ from: 8, to: 12 });
    await show(image);
    expect(wrapper!.findAll('.q-img')).toHaveLength(1);
    await wrapper!.find('.prompt-result-insert').trigger('click');
    await flushPromises();
    expect(upload.calls).toEqual(['http://127.0.0.1:5050/generated/1.png']);
    expect(editor.getHTML()).toBe(expected);
  });

  it.each([
    { uploaded: 'http://127.0.0.1:5050/images/cover.png', expected: 'http://127.0.0.1:5050/images/cover.png', dirty: true },
    { uploaded: null, expected: undefined, dirty: undefined },
  ])('makes the uploaded copy the page cover (upload $uploaded)', async ({ uploaded, expected, dirty }) => {
    upload.result = uploaded;
    const files = useFilesStore();
    files.files = [{ id: 'p1', title: 'Cast', content: '', children: [] } as unknown as ProjectFile];
    files.selectedFile = files.files[0];
    await show(image);
    await clickMenuEntry(wrapper!, '.prompt-result-copy-menu', 'Copy to file cover image');
    expect([files.selectedFile!.imageUrl, files.selectedFile!.dirty]).toEqual([expected, dirty]);
  });
});

describe('edit mode', () => {
  it('writes the edited text into the answer', async () => {
    const { stored } = await show({ promptStyle: 'general', text: '  Draft', originalText: '  Draft' });
    await clickMenuEntry(wrapper!, '.prompt-result-menu', 'Edit');
    const area = wrapper!.find('.prompt-result-edit textarea');
    expect((area.element as HTMLTextAreaElement).value).toBe('Draft');
    await area.setValue('Final **text**');
    await clickMenuEntry(wrapper!, '.prompt-result-menu', 'Edit');
    expect([stored.text, stored.originalText]).toEqual(['Final **text**', 'Final **text**']);
    expect(wrapper!.find('.prompt-result-view strong').text()).toBe('text');
  });
});

describe('prompt agents', () => {
  it('shows the agent at work and stops it on Abort', async () => {
    const { stored } = await show({ promptStyle: 'general', text: 'A', originalText: 'A', analysingByAgent: agentSketch({ id: 'c', title: 'Critic', type: 'Critic', prompt: '' }) });
    expect(wrapper!.find('.prompt-result-agent').text()).toContain('Analysing by Critic...');
    await wrapper!.find('.prompt-result-agent .q-btn').trigger('click');
    await flushPromises();
    expect(stored.analysisByAgentAborted).toBe(true);
    expect(wrapper!.find('.prompt-result-agent').text()).toContain('Aborting...');
  });

  it('lists the results before agents on request', async () => {
    const before = { ...resultRecord({ promptStyle: 'general', text: 'Older text', originalText: 'Older text' }), title: 'Result before Critic' };
    await show({ promptStyle: 'general', text: 'New', originalText: 'New', prevResults: [before as never] });
    const toggle = wrapper!.find('.prompt-result-previous-toggle');
    expect(toggle.text()).toBe('Show results before agents (1)');
    await toggle.trigger('click');
    await flushPromises();
    expect(wrapper!.find('.prompt-result-previous-toggle').text()).toBe('Hide results before agents');
    const nested = wrapper!.findAll('.prompt-result')[1];
    expect(nested.classes()).toContain('gradient-variation-3');
    expect(nested.find('.prompt-result-title').text()).toBe('Result before Critic');
    expect(nested.text()).toContain('Older text');
  });
});

describe('an inline card', () => {
  it('replies silently and hands over the new result', async () => {
    const { prompts } = await show({ promptStyle: 'general', text: 'Answer', originalText: 'Answer' }, { type: 'inline' });
    expect(wrapper!.find('.prompt-result-copy-menu').exists()).toBe(false);
    const next = resultRecord({ text: 'Better', originalText: 'Better' });
    const run = vi.spyOn(prompts, 'runPrompt').mockResolvedValue(next as never);
    await wrapper!.find('.prompt-result-reply').trigger('click');
    await flushPromises();
    await wrapper!.find('.prompt-result-reply-box textarea').setValue('Again');
    await wrapper!.find('.prompt-result-reply-box textarea').trigger('keydown', { key: 'Enter' });
    await flushPromises();
    expect((run.mock.calls[0][0] as PromptRequest).silent).toBe(true);
    expect(wrapper!.emitted('replaceSelf')).toEqual([[next]]);
  });
});
