// @vitest-environment jsdom
// What a writer does with a finished card besides inserting and copying: follow-up questions,
// the prompt's actions, brainstorm ideas, replies shown as a conversation, folding and "Prompt Again".
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, type VueWrapper } from '@vue/test-utils';
import { toRaw } from 'vue';
import { createPinia, setActivePinia, type Pinia } from 'pinia';
import { useLayoutStore } from '../../stores/layout';
import type { PromptRequest } from '../../lib/prompt/records';
import { clickMenuEntry, mountCard, resultRecord, type RecordExtra } from '../../test-support/resultCard';

let pinia: Pinia;
let wrapper: VueWrapper | null = null;
const clipboard = { writeText: vi.fn(async (_text: string) => undefined) };

beforeEach(() => {
  pinia = createPinia();
  setActivePinia(pinia);
  clipboard.writeText.mockClear();
  Object.defineProperty(navigator, 'clipboard', { value: clipboard, configurable: true });
});
afterEach(() => {
  wrapper?.unmount();
  wrapper = null;
});

async function show(extra: RecordExtra, props: Record<string, unknown> = {}) {
  const mounted = await mountCard(pinia, resultRecord(extra), props);
  wrapper = mounted.wrapper;
  return mounted;
}

const buttons = () => wrapper!.findAll('.q-btn');
const button = (label: string) => {
  const found = buttons().find((b) => b.text().trim() === label);
  if (!found) throw new Error(`no button "${label}" among ${buttons().map((b) => b.text()).join(', ')}`);
  return found;
};
const labels = () => buttons().map((b) => b.text().trim()).filter(Boolean);

/** A finished answer the store hands back from a silent run. */
const answered = (originalText: string) => ({ ...resultRecord({ text: originalText, originalText }) });

describe('follow-up questions', () => {
  const generator = { id: 'gen', title: 'Follow-ups', modelId: 'm1', promptType: 'general', userPrompt: 'For $template_aiReply$previousFollowups' };

  async function withGenerator() {
    const mounted = await show({ promptStyle: 'general', text: 'The answer', originalText: 'The answer', promptExtra: { systemPrompt: 'Be brief' } });
    mounted.prompts.prompts = [generator as never];
    mounted.prompts.predefinedPromptInstances = [{ promptType: 'Prompt Follow-Up Generator', promptId: 'gen' } as never];
    await flushPromises();
    return mounted;
  }

  it('is not offered without a generator prompt', async () => {
    await show({ promptStyle: 'general', text: 'The answer', originalText: 'The answer', promptExtra: { systemPrompt: 'Be brief' } });
    expect(labels()).not.toContain('Generate Follow-up questions');
  });

  it('asks the generator silently and shows its questions; a question replies with its text', async () => {
    const { prompts, stored } = await withGenerator();
    const run = vi.spyOn(prompts, 'runPrompt').mockResolvedValue(answered('```json\n[{"title":"Why now?","followUp":"Explain why now"}]\n```') as never);
    await button('Generate Follow-up questions').trigger('click');
    await flushPromises();
    const sent = run.mock.calls[0][0] as PromptRequest;
    expect([sent.prompt.id, sent.text, sent.silent, sent.clear]).toEqual(['gen', 'For The answer$$$replaceUserPrompt$$$', true, false]);
    expect(labels()).toContain('Why now?');

    const act = vi.spyOn(prompts, 'runPromptResultAction').mockReturnValue(undefined);
    await button('Why now?').trigger('click');
    expect(act).toHaveBeenCalledWith(stored, { type: 'Reply', typeParameter: 'Explain why now' });
  });

  it('passes the earlier questions to a second generation and replaces them', async () => {
    const { prompts } = await withGenerator();
    const run = vi
      .spyOn(prompts, 'runPrompt')
      .mockResolvedValueOnce(answered('[{"title":"First","followUp":"1"}]') as never)
      .mockResolvedValueOnce(answered('[{"title":"Second","followUp":"2"}]') as never);
    await button('Generate Follow-up questions').trigger('click');
    await flushPromises();
    await button('Generate Follow-up questions').trigger('click');
    await flushPromises();
    expect((run.mock.calls[1][0] as PromptRequest).text).toContain('come up with new ones: [\n  {\n    "title": "First"');
    expect(labels()).toContain('Second');
    expect(labels()).not.toContain('First');
  });
});

describe("the prompt's actions", () => {
  it('runs each action on the result', async () => {
    const actions = [
      { title: 'Keep', type: 'Save to Variable', typeParameter: 'hero' },
      { title: 'Add', type: 'Add to Context', typeParameter: 'Characters' },
    ];
    const { prompts, stored } = await show({ promptStyle: 'general', text: 'A', originalText: 'A', promptExtra: { actions } });
    const act = vi.spyOn(prompts, 'runPromptResultAction').mockReturnValue(undefined);
    await button('Keep').trigger('click');
    await button('Add').trigger('click');
    expect(act.mock.calls.map((c) => [c[0], c[1]])).toEqual([
      [stored, actions[0]],
      [stored, actions[1]],
    ]);
  });
});

describe('brainstorm ideas', () => {
  const ideas = () => wrapper!.findAll('.prompt-result-idea-text').map((i) => i.text());

  it('shows one card per idea; a removed idea stays removed', async () => {
    await show({ promptStyle: 'brainstorm', text: 'A ship<split/>A storm<split/> ', originalText: 'A ship<split/>A storm<split/> ' });
    expect(ideas()).toEqual(['A ship', 'A storm']);
    await wrapper!.findAll('.prompt-result-idea-remove')[0].trigger('click');
    await flushPromises();
    expect(ideas()).toEqual(['A storm']);
  });

  it('expands an idea with a silent run whose answer becomes its child ideas', async () => {
    const { prompts } = await show({ promptStyle: 'brainstorm', text: 'A ship', originalText: 'A ship', input: 'sea' });
    const run = vi.spyOn(prompts, 'runPrompt').mockResolvedValue(answered('Sails<split/>Oars') as never);
    await button('Expand').trigger('click');
    await flushPromises();
    const sent = run.mock.calls[0][0] as PromptRequest;
    expect([sent.silent, sent.text, sent.appendMessages!.at(-1)]).toEqual([
      true,
      'sea',
      { type: 'user', text: 'Create ideas that are building on this idea: A ship' },
    ]);
    expect(ideas()).toEqual(['A ship', 'Sails', 'Oars']);
  });

  it('shows an answer of separators only as text', async () => {
    await show({ promptStyle: 'brainstorm', text: ' <split/> ', originalText: 'Nothing<split/>here' });
    expect(ideas()).toEqual([]);
    expect(wrapper!.find('.prompt-result-ideas').text()).toBe('Nothing\nhere');
  });
});

describe('a reply card', () => {
  const conversation = [
    { type: 'assistant', text: 'First answer\n\n```prose\nA line to keep\n```' },
    { type: 'user', text: 'Make it longer' },
  ];

  it('folds to the last message and unfolds into the conversation, whose proposal copies its text', async () => {
    await show({ promptStyle: 'general', text: 'Second', originalText: 'Second', appendMessages: conversation as never });
    expect(wrapper!.find('.prompt-result-title').text()).toContain('Reply: Rewrite');
    const talk = wrapper!.find('.prompt-result-conversation');
    expect(talk.text()).toBe('You:Make it longer');
    await talk.trigger('click');
    expect(talk.text()).toContain('AI:First answer');
    await talk.find('.blockquote-copy-btn').trigger('click');
    await flushPromises();
    expect(clipboard.writeText).toHaveBeenCalledWith('A line to keep\n');
  });
});

describe('a folded card', () => {
  it('opens on a click on its text but not on a button', async () => {
    const { stored } = await show({ promptStyle: 'general', text: 'A', originalText: 'A', collapsed: true });
    expect(wrapper!.find('.prompt-result-body').exists()).toBe(false);
    await wrapper!.find('.prompt-result-insert').trigger('click');
    expect(stored.collapsed).toBe(true);
    await wrapper!.find('.prompt-result-title').trigger('click');
    await flushPromises();
    expect(wrapper!.find('.prompt-result-body').exists()).toBe(true);
  });

  it('folds and opens from the card menu', async () => {
    await show({ promptStyle: 'general', text: 'A', originalText: 'A' });
    await clickMenuEntry(wrapper!, '.prompt-result-menu', 'Minimize');
    expect(wrapper!.find('.prompt-result-body').exists()).toBe(false);
    await clickMenuEntry(wrapper!, '.prompt-result-menu', 'Maximize');
    expect(wrapper!.find('.prompt-result-body').exists()).toBe(true);
  });
});

describe('Prompt Again', () => {
  it.each([
    { entry: 'Very Deterministic (temperature 0)', field: 'forceTemperature', value: 0 },
    { entry: 'Creative (temperature 0.8)', field: 'forceTemperature', value: 0.8 },
    { entry: 'Other model', field: 'forceModelId', value: 'm2' },
  ])('"$entry" previews a copy of the request with $field $value', async ({ entry, field, value }) => {
    const { prompts, stored } = await show(
      { promptStyle: 'general', text: 'A', originalText: 'A', appendMessages: [{ type: 'user', text: 'earlier' }] },
      { allowRegenerate: true },
    );
    prompts.models = [{ id: 'm1', name: 'Model one' }, { id: 'm2', name: 'Other model' }] as never;
    const constructed = { userPrompt: 'U' };
    const again = vi.spyOn(prompts, 'promptAgain').mockResolvedValue(constructed as never);
    await clickMenuEntry(wrapper!, '.prompt-result-again-options', entry);
    const copy = again.mock.calls[0][0] as PromptRequest & Record<string, unknown>;
    expect([copy[field], copy.previewOnly, copy.appendMessages]).toEqual([value, true, [{ type: 'user', text: 'earlier' }]]);
    expect(copy).not.toBe(stored.request);
    const layout = useLayoutStore();
    expect([layout.promptPreviewShown, layout.promptPreview, (constructed as { isRegenerating?: boolean }).isRegenerating]).toEqual([true, constructed, true]);
    expect(toRaw(prompts.currentPromptConfirmationRequest)).toBe(copy);
  });

  it('runs at once with Ctrl held', async () => {
    const { prompts } = await show({ promptStyle: 'general', text: 'A', originalText: 'A' }, { allowRegenerate: true });
    const again = vi.spyOn(prompts, 'promptAgain').mockResolvedValue(null);
    await button('Prompt Again').trigger('click', { ctrlKey: true });
    await flushPromises();
    expect((again.mock.calls[0][0] as PromptRequest).previewOnly).toBe(false);
    expect(useLayoutStore().promptPreviewShown).toBe(false);
  });
});

describe('the bubble menu over the formatted view', () => {
  it('re-runs the prompt on the selected words with the instruction, after the answer as the assistant turn', async () => {
    const { prompts, stored } = await show({ promptStyle: 'general', text: 'The cat sat.', originalText: 'The cat sat.', input: 'Write about a cat' });
    const run = vi.spyOn(prompts, 'runPrompt').mockReturnValue(undefined);
    const view = wrapper!.findComponent({ name: 'PromptResultFormatted' });
    view.vm.$emit('bubble', 'Explain', 'cat sat');
    await flushPromises();
    const sent = run.mock.calls[0][0] as PromptRequest & { inline?: boolean };
    expect([sent.text, sent.clear, sent.inline, sent.forceBypassMoreParameters]).toEqual(['Write about a cat', false, true, true]);
    expect(sent.appendMessages).toEqual([
      { type: 'assistant', text: 'The cat sat.' },
      { type: 'user', text: 'Explain: cat sat' },
    ]);
    expect(stored.collapsed).toBe(true);
  });
});
