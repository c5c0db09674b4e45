// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { createPinia, setActivePinia, type Pinia } from 'pinia';
import { Notify, Quasar } from 'quasar';
import type { PromptRequest, PromptResultRecord } from '../../lib/prompt/records';
import { writingStyleHelperPrompt } from '../../lib/writingStyles/helperPrompt';
import { usePromptsStore } from '../../stores/prompts';
import InputWithChatAi from './InputWithChatAi.vue';
import WritingStyleSelector from './WritingStyleSelector.vue';

let pinia: Pinia;
let wrapper: VueWrapper | null = null;

beforeEach(() => {
  pinia = createPinia();
  setActivePinia(pinia);
  usePromptsStore().models = [{ id: 'cloud_gpt-4.1', name: 'GPT 4.1', type: 'cloud' }] as never;
});
afterEach(() => {
  wrapper?.unmount();
  wrapper = null;
  document.body.innerHTML = '';
  vi.restoreAllMocks();
});

const reply = (content: string) => ({ completionResponse: { choices: [{ message: { content } }] } }) as unknown as PromptResultRecord;

function answering(...contents: (string | Error)[]) {
  const sent: PromptRequest[] = [];
  vi.spyOn(usePromptsStore(), 'promptInternalSimple').mockImplementation(async (request: PromptRequest) => {
    sent.push(request);
    const next = contents.shift();
    if (next instanceof Error) throw next;
    return reply(next ?? '');
  });
  return sent;
}

async function mountInput(modelValue: string) {
  wrapper = mount(InputWithChatAi, {
    props: {
      modelValue,
      prompt: writingStyleHelperPrompt,
      type: 'textarea',
      'onUpdate:modelValue': (v: string) => wrapper!.setProps({ modelValue: v }),
    },
    attachTo: document.body,
    global: { plugins: [[Quasar, { plugins: { Notify } }], pinia] },
  });
  await flushPromises();
  return wrapper;
}

async function ask(w: VueWrapper, wish: string) {
  const input = w.find('input[data-test="chat-ai-request"]');
  await input.setValue(wish);
  await input.trigger('keydown', { key: 'Enter' });
  await flushPromises();
}

const proposalBox = () => wrapper!.find('[data-test="chat-ai-proposal"]');
const useButton = () => wrapper!.find('[data-test="chat-ai-use"]');

describe('InputWithChatAi', () => {
  it('shows the answer beside the text with the added words marked, as text', async () => {
    answering('Cold &amp; grey sea.');
    const w = await mountInput('Cold sea.');
    expect(w.find('.chat-ai-suggestion').exists()).toBe(false);

    await ask(w, 'add a colour');
    expect(w.find('.chat-ai-suggestion').text()).toContain('AI Suggestion');
    // an entity stays as written: the proposal is text, not markup
    expect(proposalBox().text()).toBe('Cold &amp; grey sea.');
    expect(proposalBox().findAll('.diff-added').map((s) => s.text()).join('')).toContain('grey');
    // the wish is done with
    expect((w.find('input[data-test="chat-ai-request"]').element as HTMLInputElement).value).toBe('');
  });

  it('"Use" puts the proposal into the text, closes the column and starts the next request anew', async () => {
    const sent = answering('Short. Dry.', 'Short.');
    const w = await mountInput('Long and winding.');
    await ask(w, 'shorter');
    await useButton().trigger('click');
    await flushPromises();

    expect(w.emitted('update:modelValue')?.at(-1)).toEqual(['Short. Dry.']);
    expect((w.find('textarea[data-test="chat-ai-text"]').element as HTMLTextAreaElement).value).toBe('Short. Dry.');
    expect(w.find('.chat-ai-suggestion').exists()).toBe(false);

    await ask(w, 'even shorter');
    expect(sent[1].agentMessages?.map((m) => m.type)).toEqual(['system', 'user']);
    expect(sent[1].agentMessages?.[1].text).toContain('## Current Text\nShort. Dry.\n');
  });

  it('stays inert without the prompt\'s model in the project', async () => {
    usePromptsStore().models = [];
    const sent = answering('never');
    const w = await mountInput('Text.');
    await ask(w, 'shorter');
    expect(sent).toHaveLength(0);
    expect(w.find('.chat-ai-suggestion').exists()).toBe(false);
  });

  it('tells the writer when the request fails and keeps the wish to send again', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    answering(new Error('500'));
    const w = await mountInput('Text.');
    // the plug-in's install sets create: watch it afterwards
    const shown: unknown[] = [];
    vi.spyOn(Notify, 'create').mockImplementation((options) => {
      shown.push(options);
      return () => undefined;
    });
    await ask(w, 'shorter');
    expect(shown).toEqual([expect.objectContaining({ message: 'An error occurred while prompting', type: 'negative' })]);
    expect((w.find('input[data-test="chat-ai-request"]').element as HTMLInputElement).value).toBe('shorter');
    expect(proposalBox().exists()).toBe(false);
  });
});

describe('the style chooser with the AI input', () => {
  it('edits a custom style with the helper and reports the taken text', async () => {
    const sent = answering('**Voice**: terse.');
    wrapper = mount(WritingStyleSelector, {
      props: { initialValue: '', useAiInput: true, title: '', subTitle: '', cols: 4 },
      attachTo: document.body,
      global: { plugins: [Quasar, pinia] },
    });
    await flushPromises();
    await wrapper.find('[data-test="create-custom"]').trigger('click');
    await ask(wrapper, 'terse voice');
    expect(sent[0].prompt).toBe(writingStyleHelperPrompt);
    expect(sent[0].agentMessages?.[1].text).toContain('## Current Text\n(empty)');

    await useButton().trigger('click');
    await flushPromises();
    expect(wrapper.emitted('writing-style-changed')?.at(-1)).toEqual([{ value: '**Voice**: terse.', name: undefined }]);
  });
});
